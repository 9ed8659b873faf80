# Every build has the headless backend.
set(ONDRIVEX_BACKEND_BUILT ON)
target_sources(ondrivex_displays PRIVATE ${CMAKE_CURRENT_LIST_DIR}/headless.cpp)
