# The window backend, where SDL2's headers are found (and ONDRIVEX_WINDOW is
# on). SDL2's headers only: the library (and libX11 under it) is opened when
# the window is chosen (sdl_library.h), so the program starts without them.
if(ONDRIVEX_WINDOW AND NOT EMSCRIPTEN)
  find_package(SDL2 QUIET)
endif()
if(SDL2_FOUND)
  set(ONDRIVEX_BACKEND_BUILT ON)
  target_sources(ondrivex_displays PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window_sdl.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/window_manager.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/window_icon.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/sdl_library.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/window_keys.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/live_sound.cpp)
  # SDL's headers, for the window's sources and its tests alone.
  if(TARGET SDL2::SDL2)
    get_target_property(_sdl_include SDL2::SDL2 INTERFACE_INCLUDE_DIRECTORIES)
  else()
    set(_sdl_include ${SDL2_INCLUDE_DIRS})
  endif()
  add_library(ondrivex_sdl_headers INTERFACE)
  target_include_directories(ondrivex_sdl_headers SYSTEM INTERFACE ${_sdl_include})
  target_link_libraries(ondrivex_displays PRIVATE ondrivex_sdl_headers ${CMAKE_DL_LIBS})
  # The window's class is the desktop entry's name.
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/window_sdl.cpp APPEND
               PROPERTY COMPILE_DEFINITIONS ONDRIVEX_APP_ID="${ONDRIVEX_APP_ID}")
  # A build with the tests' hooks (not the packages': debian/rules, which
  # runs the tests of numbers and pictures without them) lets the tests name
  # the library opened in SDL2's place (ONDRIVEX_TEST_SDL_LIBRARY), to see a
  # run without SDL2 on a machine that has it.
  if(ONDRIVEX_TEST_HOOKS)
    set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/sdl_library.cpp APPEND
                 PROPERTY COMPILE_DEFINITIONS ONDRIVEX_TEST_HOOKS=1)
  endif()
  set(ONDRIVEX_BACKEND_TESTS ${CMAKE_SOURCE_DIR}/tests/test_window_keys.cpp
                             ${CMAKE_SOURCE_DIR}/tests/test_window_icon.cpp ondrivex_sdl_headers)
  message(STATUS "ondrivex: window backend on (SDL2 ${SDL2_VERSION}, loaded at run time)")
elseif(ONDRIVEX_WINDOW STREQUAL "REQUIRED" AND NOT EMSCRIPTEN)
  message(FATAL_ERROR "ondrivex: the window is required (ONDRIVEX_WINDOW=REQUIRED) and SDL2's "
                      "development files are not found: install libsdl2-dev")
elseif(NOT EMSCRIPTEN)
  message(STATUS "ondrivex: window backend off (SDL2 not found; install libsdl2-dev)")
endif()
