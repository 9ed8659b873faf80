# The version: project(VERSION) is the one place it is set. A build from a git
# checkout also names its commit, and says -dirty when the tracked files differ
# from it; a build from the source tarball (no .git) names none. The line is
# written again at every build (cmake/version-line.cmake), so neither the
# commit nor the -dirty is ever stale; app/version.h only changes when it does.
set(_git "")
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
      set(_git ${GIT_EXECUTABLE})
    endif()
  endif()
endif()
set(_header ${CMAKE_CURRENT_BINARY_DIR}/generated/app/version.h)
set(_write ${CMAKE_COMMAND} -DGIT=${_git} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}
    -DVERSION=${PROJECT_VERSION} -DOUT=${_header} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/version-line.cmake)
execute_process(COMMAND ${_write})  # now, for the first build
add_custom_target(ondrivex_version COMMAND ${_write} BYPRODUCTS ${_header} VERBATIM)
include_directories(${CMAKE_CURRENT_BINARY_DIR}/generated)

# Who publishes it, in one place (the packaging's files and the window use it). The desktop entry's id is the window's class
# (WM_CLASS, and the app id on Wayland), so that docks put the window under its
# launcher; AppStream wants a reverse-DNS id in lower case for the metainfo.
# There is no home page yet: no address is made up for one.
set(ONDRIVEX_APP_ID "ondrivex")  # the desktop entry's id, and the window's class
set(ONDRIVEX_METAINFO_ID "org.ondrivex.ondrivex")  # the metainfo's AppStream id
set(ONDRIVEX_LICENSE "MIT")  # the SPDX name of the program's licence (LICENSE)
