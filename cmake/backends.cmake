# The display backends. Each is a folder displays/NAME/ holding
#   about.cpp      what it says of itself (NAME_about(): its name, options and
#                  help lines), built into every native build, and into
#                  the browser page's when it has the backend (the page
#                  gives no command line but its own);
#   backend.cmake  whether this build has it: sets ONDRIVEX_BACKEND_BUILT and,
#                  when ON, adds its sources (one of which defines NAME_maker():
#                  whether it can open here, and the display) and libraries
#                  to ondrivex_displays, and may set
#                  ONDRIVEX_BACKEND_AUTOMATIC OFF  (the automatic choice never
#                                                  takes it: it is named)
#                  ONDRIVEX_BACKEND_NATIVE OFF     (the page's build alone has
#                                                  it: the native help, manual
#                                                  page and completion do not
#                                                  offer it)
#   manual.roff    (if it has options of its own) their entries in the
#                  manual page, after --fps;
#   completion.bash  (likewise) their branches of the bash completion's
#                  `case $prev`, after a line "# options: --NAME..." naming
#                  them for its list of options;
# Its backend.cmake may also set
#                  ONDRIVEX_BACKEND_TESTS FILE...  (its unit tests, built into
#                                                  ondrivex_tests where it is
#                                                  built, and the libraries
#                                                  they need)
# and is one line ondrivex_backend(NAME) after ondrivex_displays is made. The
# lines' order is the automatic choice's. The table (displays::backends())
# is made from them at the end of the configuration, and so are the
# backends' names in the manual page and the bash completion
# (ondrivex_backend_words).
#   ondrivex_backend(NAME)

set_property(GLOBAL PROPERTY ONDRIVEX_BACKENDS "")
set_property(GLOBAL PROPERTY ONDRIVEX_BACKEND_TESTS "")

macro(ondrivex_backend name)
  set(ONDRIVEX_BACKEND_BUILT OFF)
  set(ONDRIVEX_BACKEND_AUTOMATIC ON)
  set(ONDRIVEX_BACKEND_NATIVE ON)
  set(ONDRIVEX_BACKEND_TESTS "")
  include(${CMAKE_SOURCE_DIR}/displays/${name}/backend.cmake)
  if(ONDRIVEX_BACKEND_BUILT OR NOT EMSCRIPTEN)
    target_sources(ondrivex_displays PRIVATE ${CMAKE_SOURCE_DIR}/displays/${name}/about.cpp)
    set_property(
      GLOBAL APPEND
      PROPERTY ONDRIVEX_BACKENDS
               "${name}:${ONDRIVEX_BACKEND_BUILT}:${ONDRIVEX_BACKEND_AUTOMATIC}:${ONDRIVEX_BACKEND_NATIVE}")
  endif()
  if(ONDRIVEX_BACKEND_BUILT)
    set_property(GLOBAL APPEND PROPERTY ONDRIVEX_BACKEND_TESTS ${ONDRIVEX_BACKEND_TESTS})
  endif()
endmacro()

# Whether this build has the backend NAME: ondrivex_backend_built(NAME VAR).
function(ondrivex_backend_built name var)
  get_property(backends GLOBAL PROPERTY ONDRIVEX_BACKENDS)
  set(${var} OFF PARENT_SCOPE)
  foreach(entry IN LISTS backends)
    if(entry MATCHES "^${name}:(ON|TRUE|1|YES)")
      set(${var} ON PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# The backends a native build offers, as the manual page and the completion
# name them: ONDRIVEX_BACKEND_WORDS ("window terminal headless"),
# ONDRIVEX_BACKEND_CHOICES (the manual page's "window, terminal or
# headless", in its markup), ONDRIVEX_BACKEND_DEFAULT (the automatic
# order: "window, then terminal"), and their options: ONDRIVEX_BACKEND_MANUAL
# (the manual page's entries), ONDRIVEX_BACKEND_COMPLETION (the completion's
# branches) and ONDRIVEX_BACKEND_OPTIONS (its list of them).
function(ondrivex_backend_words)
  get_property(backends GLOBAL PROPERTY ONDRIVEX_BACKENDS)
  set(words "")
  set(automatic "")
  set(manual "")
  set(completion "")
  set(options "")
  foreach(entry IN LISTS backends)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 2 auto)
    list(GET parts 3 native)
    if(NOT native)
      continue()
    endif()
    list(APPEND words ${name})
    if(auto)
      list(APPEND automatic ${name})
    endif()
    set(folder ${CMAKE_SOURCE_DIR}/displays/${name})
    if(EXISTS ${folder}/manual.roff)
      file(READ ${folder}/manual.roff text)
      string(REGEX REPLACE "(^|\n)\\.\\\\\"[^\n]*" "" text "${text}")  # its .\" comments
      string(REGEX REPLACE "^\n" "" text "${text}")
      string(APPEND manual "${text}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/manual.roff)
    endif()
    if(EXISTS ${folder}/completion.bash)
      file(READ ${folder}/completion.bash text)
      if(text MATCHES "# options: ([^\n]*)")
        string(APPEND options " ${CMAKE_MATCH_1}")
      endif()
      string(REGEX REPLACE "(^|\n)#[^\n]*" "" text "${text}")
      string(REGEX REPLACE "^\n" "" text "${text}")
      string(APPEND completion "${text}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/completion.bash)
    endif()
  endforeach()
  set(choices "")
  list(LENGTH words n)
  math(EXPR last "${n} - 1")
  set(i 0)
  foreach(name IN LISTS words)
    math(EXPR next "${i} + 1")
    if(i EQUAL last)
      string(APPEND choices ".BR ${name} .")
    elseif(next EQUAL last)
      string(APPEND choices ".B ${name}\nor\n")
    else()
      string(APPEND choices ".BR ${name} ,\n")
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  string(REPLACE ";" ", then " default "${automatic}")
  string(REPLACE ";" " " words "${words}")
  set(ONDRIVEX_BACKEND_WORDS "${words}" PARENT_SCOPE)
  set(ONDRIVEX_BACKEND_CHOICES "${choices}" PARENT_SCOPE)
  set(ONDRIVEX_BACKEND_DEFAULT "${default}" PARENT_SCOPE)
  string(STRIP "${options}" options)
  set(ONDRIVEX_BACKEND_MANUAL "${manual}" PARENT_SCOPE)
  set(ONDRIVEX_BACKEND_COMPLETION "${completion}" PARENT_SCOPE)
  set(ONDRIVEX_BACKEND_OPTIONS "${options}" PARENT_SCOPE)
endfunction()

function(ondrivex_backend_table)
  get_property(backends GLOBAL PROPERTY ONDRIVEX_BACKENDS)
  set(declarations "")
  set(rows "")
  foreach(entry IN LISTS backends)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 built)
    list(GET parts 2 auto)
    list(GET parts 3 native)
    set(flags "")
    foreach(flag auto native)
      if(${flag})
        string(APPEND flags ", true")
      else()
        string(APPEND flags ", false")
      endif()
    endforeach()
    string(APPEND declarations "const About& ${name}_about();\n")
    if(built)
      string(APPEND declarations "const Maker& ${name}_maker();\n")
      string(APPEND rows "      {&${name}_about(), &${name}_maker()${flags}},\n")
    else()
      string(APPEND rows "      {&${name}_about(), nullptr${flags}},\n")
    endif()
  endforeach()
  set(table ${CMAKE_BINARY_DIR}/generated/backends_table.cpp)
  file(CONFIGURE OUTPUT ${table} CONTENT [[
// Made by cmake/backends.cmake from the ondrivex_backend lines.
#include "displays/backend.h"

namespace displays {

@declarations@
std::span<const Backend> backends() {
  static const Backend table[] = {
@rows@  };
  return table;
}

}  // namespace displays
]] @ONLY)
  target_sources(ondrivex_displays PRIVATE ${table})
endfunction()
cmake_language(DEFER CALL ondrivex_backend_table)
