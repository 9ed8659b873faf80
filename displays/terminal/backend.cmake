# Every native build has the terminal backend; its abilities come from
# terminfo (ncurses' libtinfo).
if(NOT EMSCRIPTEN)
  set(ONDRIVEX_BACKEND_BUILT ON)
  target_sources(ondrivex_displays PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/term_input.cpp ${CMAKE_CURRENT_LIST_DIR}/term_glyphs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/term_info.cpp ${CMAKE_CURRENT_LIST_DIR}/term_caps.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cell_screen.cpp ${CMAKE_CURRENT_LIST_DIR}/pixel_screen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/term_tty.cpp ${CMAKE_CURRENT_LIST_DIR}/term_signals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/term_queries.cpp ${CMAKE_CURRENT_LIST_DIR}/terminal.cpp)
  find_library(TINFO_LIBRARY NAMES tinfo ncurses REQUIRED)
  find_path(TINFO_INCLUDE_DIR term.h PATH_SUFFIXES ncurses REQUIRED)
  target_include_directories(ondrivex_displays PRIVATE ${TINFO_INCLUDE_DIR})
  target_link_libraries(ondrivex_displays PRIVATE ${TINFO_LIBRARY})
  # The kitty graphics protocol's images go compressed (zlib).
  find_package(ZLIB REQUIRED)
  target_link_libraries(ondrivex_displays PRIVATE ZLIB::ZLIB)
endif()
