# Writes app/version.h: "ondrivex VERSION", with " (git COMMIT)" or
# " (git COMMIT-dirty)" in a git checkout (GIT set), where -dirty means that
# a tracked file differs from the commit. The file is only rewritten when its
# text changes, so an unchanged tree rebuilds nothing.
#   cmake -DGIT=git|"" -DSOURCE=DIR -DVERSION=V -DOUT=FILE -P version-line.cmake
set(ONDRIVEX_VERSION_LINE "ondrivex ${VERSION}")
if(GIT)
  execute_process(COMMAND ${GIT} rev-parse --short=12 HEAD WORKING_DIRECTORY ${SOURCE}
                  OUTPUT_VARIABLE _commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc ERROR_QUIET)
  if(_rc EQUAL 0 AND _commit)
    # No optional locks: a build must not take the index from a git command running beside it.
    execute_process(COMMAND ${GIT} --no-optional-locks status --porcelain --untracked-files=no
                    WORKING_DIRECTORY ${SOURCE} OUTPUT_VARIABLE _changes RESULT_VARIABLE _rc ERROR_QUIET)
    if(NOT _rc EQUAL 0 OR _changes)
      string(APPEND _commit "-dirty")
    endif()
    set(ONDRIVEX_VERSION_LINE "ondrivex ${VERSION} (git ${_commit})")
  endif()
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/../packaging/version.h.in ${OUT} @ONLY)
