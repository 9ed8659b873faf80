# The display backends. Each is a folder displays/NAME/ holding
#   about.cpp      what it says of itself (NAME_about(): its name, options and
#                  help lines), built into every native build, and into
#                  the browser page's when it has the backend (the page
#                  gives no command line but its own);
#   backend.cmake  whether this build has it: sets ONDRIVEX_BACKEND_BUILT and,
#                  when ON, adds its sources (one of which defines NAME_maker():
#                  whether it can open here, and the display) and libraries
#                  to ondrivex_displays;
# and is one line ondrivex_backend(NAME) after ondrivex_displays is made. The
# lines' order is the automatic choice's. The table (displays::backends())
# is made from them at the end of the configuration.
#   ondrivex_backend(NAME)

set_property(GLOBAL PROPERTY ONDRIVEX_BACKENDS "")

macro(ondrivex_backend name)
  set(ONDRIVEX_BACKEND_BUILT OFF)
  include(${CMAKE_SOURCE_DIR}/displays/${name}/backend.cmake)
  if(ONDRIVEX_BACKEND_BUILT OR NOT EMSCRIPTEN)
    target_sources(ondrivex_displays PRIVATE ${CMAKE_SOURCE_DIR}/displays/${name}/about.cpp)
    set_property(GLOBAL APPEND PROPERTY ONDRIVEX_BACKENDS "${name}:${ONDRIVEX_BACKEND_BUILT}")
  endif()
endmacro()

function(ondrivex_backend_table)
  get_property(backends GLOBAL PROPERTY ONDRIVEX_BACKENDS)
  set(declarations "")
  set(rows "")
  foreach(entry IN LISTS backends)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 built)
    string(APPEND declarations "const About& ${name}_about();\n")
    if(built)
      string(APPEND declarations "const Maker& ${name}_maker();\n")
      string(APPEND rows "      {&${name}_about(), &${name}_maker()},\n")
    else()
      string(APPEND rows "      {&${name}_about(), nullptr},\n")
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
