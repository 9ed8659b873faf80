# Every build has the headless backend.
set(ONDRIVEX_BACKEND_BUILT ON)
set(ONDRIVEX_BACKEND_AUTOMATIC OFF)  # never chosen by itself
target_sources(ondrivex_displays PRIVATE ${CMAKE_CURRENT_LIST_DIR}/headless.cpp)
