# The version: project(VERSION) is the one place it is set. A build from a git
# checkout also names its commit; a build from the source tarball (no .git)
# names none. Re-run when HEAD moves so the commit is never stale.
set(ONDRIVEX_COMMIT "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                  OUTPUT_VARIABLE _top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _rc ERROR_QUIET)
  # Only this project's own checkout: not a tarball unpacked inside another repository.
  if(_rc EQUAL 0 AND EXISTS "${_top}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}")
    file(REAL_PATH "${_top}" _top)
    file(REAL_PATH "${CMAKE_CURRENT_SOURCE_DIR}" _src)
    if(_top STREQUAL _src)
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
                      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                      OUTPUT_VARIABLE ONDRIVEX_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE _rc ERROR_QUIET)
      if(NOT _rc EQUAL 0)
        set(ONDRIVEX_COMMIT "")
      endif()
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                      OUTPUT_VARIABLE _gitdir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      foreach(_f HEAD logs/HEAD)
        if(EXISTS "${_gitdir}/${_f}")
          set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_gitdir}/${_f}")
        endif()
      endforeach()
    endif()
  endif()
endif()
if(ONDRIVEX_COMMIT)
  set(ONDRIVEX_VERSION_LINE "ondrivex ${PROJECT_VERSION} (git ${ONDRIVEX_COMMIT})")
else()
  set(ONDRIVEX_VERSION_LINE "ondrivex ${PROJECT_VERSION}")
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/version.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/app/version.h @ONLY)
include_directories(${CMAKE_CURRENT_BINARY_DIR}/generated)
