# The window backend, where SDL2's headers are found (and ONDRIVEX_WINDOW is
# on). SDL2's headers only: the library (and libX11 under it) is opened when
# the window is chosen (sdl_library.h), so the program starts without them.
set(ONDRIVEX_HAS_WINDOW OFF)
if(ONDRIVEX_WINDOW AND NOT EMSCRIPTEN)
  find_package(SDL2 QUIET)
endif()
if(SDL2_FOUND)
  set(ONDRIVEX_HAS_WINDOW ON)
  set(ONDRIVEX_BACKEND_BUILT ON)
  target_sources(ondrivex_displays PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window_sdl.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/window_manager.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/window_icon.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/sdl_library.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/window_keys.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/live_sound.cpp)
  if(TARGET SDL2::SDL2)
    get_target_property(_sdl_include SDL2::SDL2 INTERFACE_INCLUDE_DIRECTORIES)
  else()
    set(_sdl_include ${SDL2_INCLUDE_DIRS})
  endif()
  target_include_directories(ondrivex_displays SYSTEM PUBLIC ${_sdl_include})
  target_link_libraries(ondrivex_displays PRIVATE ${CMAKE_DL_LIBS})
  message(STATUS "ondrivex: window backend on (SDL2 ${SDL2_VERSION}, loaded at run time)")
elseif(ONDRIVEX_WINDOW STREQUAL "REQUIRED" AND NOT EMSCRIPTEN)
  message(FATAL_ERROR "ondrivex: the window is required (ONDRIVEX_WINDOW=REQUIRED) and SDL2's "
                      "development files are not found: install libsdl2-dev")
elseif(NOT EMSCRIPTEN)
  message(STATUS "ondrivex: window backend off (SDL2 not found; install libsdl2-dev)")
endif()
