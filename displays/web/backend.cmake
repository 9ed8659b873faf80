# The browser page's build alone has the web backend (emscripten).
set(ONDRIVEX_BACKEND_NATIVE OFF)
if(EMSCRIPTEN)
  set(ONDRIVEX_BACKEND_BUILT ON)
  target_sources(ondrivex_displays PRIVATE ${CMAKE_CURRENT_LIST_DIR}/web.cpp)
endif()
# The page's key mapping, in every build: its tests run natively.
target_sources(ondrivex_displays PRIVATE ${CMAKE_CURRENT_LIST_DIR}/web_keys.cpp)
