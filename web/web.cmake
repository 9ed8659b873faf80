# The browser page (bash scripts/web.sh): the program, the PC, the run and the
# web display in WebAssembly, with the page and its script beside it; and
# for node, the unit tests that matter for exactness and the frame timing.
# SSE2 intrinsics become WebAssembly SIMD (every current browser has it), and
# a float becomes an integer in one instruction rather than behind range
# checks (every browser with SIMD has that too).
# The program's ends (HALT) unwind as C++ exceptions: WebAssembly's own,
# which cost nothing until one is thrown, for every target here (GoogleTest too).
# Linked whole (-flto): a little faster and smaller.
set(ONDRIVEX_WEB_FLAGS -fwasm-exceptions -msimd128 -mnontrapping-fptoint -msse2 -flto)
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
target_compile_options(ondrivex_options INTERFACE ${ONDRIVEX_WEB_FLAGS})
target_link_options(ondrivex_options INTERFACE ${ONDRIVEX_WEB_FLAGS} -sALLOW_MEMORY_GROWTH=1)

# Of the outputs, the GIF and the page's recorder: the page's recordings go
# to a download, not a file (and the names a video takes, which the command
# line's checks read).
ondrivex_layer(ondrivex_output output output/gif.cpp output/gif_encoder.cpp
               output/page_recorder.cpp output/page_outputs.cpp output/video_format.cpp)
target_link_libraries(ondrivex_output PUBLIC ondrivex_run ondrivex_light)

add_executable(ondrivex app/main.cpp app/options.cpp app/help.cpp app/usage.cpp
               app/script_files.cpp app/output_checks_page.cpp app/backends.cpp)
ondrivex_layer_headers(ondrivex app)
# The command line and the key script's parsing run once, before the first
# frame, the key log once a key: small rather than fast.
set_source_files_properties(app/options.cpp app/help.cpp app/usage.cpp app/script_files.cpp
                            app/output_checks_page.cpp app/backends.cpp run/key_tokens.cpp run/key_script.cpp
                            run/key_stream.cpp run/key_log.cpp
                            PROPERTIES COMPILE_OPTIONS -Oz)
# The page's benchmark build (scripts/web.sh --bench, for scripts/frame-cost.sh):
# the same page with the frame's measure, ondrivex.frameCost(), over bench/'s
# timing; the product links no bench/ code.
option(ONDRIVEX_PAGE_BENCH "Build the page with its frameCost benchmark" OFF)
if(ONDRIVEX_PAGE_BENCH)
  target_sources(ondrivex PRIVATE app/page_bench.cpp)
  ondrivex_layer_headers(ondrivex bench)
  target_link_options(ondrivex PRIVATE "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/web/bench.js")
  set_property(TARGET ondrivex APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/bench.js)
endif()
target_link_libraries(ondrivex PRIVATE ondrivex_scope ondrivex_displays ondrivex_output)
# The page's markup, the program's script (scripts/web.sh puts it and the
# page's own script and style inside the page) and the WebAssembly beside
# them, which the browser compiles as it arrives.
set_target_properties(ondrivex PROPERTIES SUFFIX ".html")
target_link_options(ondrivex PRIVATE
  -sENVIRONMENT=web -sTEXTDECODER=2 -sFILESYSTEM=0 -sMALLOC=emmalloc -sMINIFY_HTML=0 -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=ENV,ccall,addRunDependency,removeRunDependency
  --shell-file ${CMAKE_CURRENT_SOURCE_DIR}/web/shell.html
  "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/web/sound.js")
set_property(TARGET ondrivex APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/shell.html
                                                         ${CMAKE_CURRENT_SOURCE_DIR}/web/sound.js)

# For node: the files are read from the disk, the .wasm sits inside the script.
set(ONDRIVEX_NODE_FLAGS -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1 -sEXIT_RUNTIME=1)
add_executable(frame_timing bench/frame_timing.cpp)
target_link_libraries(frame_timing PRIVATE ondrivex_scope)
ondrivex_layer_headers(frame_timing bench)
target_link_options(frame_timing PRIVATE ${ONDRIVEX_NODE_FLAGS})

include(CTest)
if(BUILD_TESTING AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_executable(ondrivex_wasm_tests tests/test_ext.cpp tests/test_line.cpp tests/test_runtime.cpp
                                     tests/test_trace.cpp tests/test_panel_keys.cpp
                                     tests/test_signal.cpp tests/test_beam_picture.cpp)
  target_link_libraries(ondrivex_wasm_tests PRIVATE ondrivex_scope ondrivex_run ondrivex_sound
                                                    ondrivex_light gtest_main)
  target_compile_definitions(ondrivex_wasm_tests PRIVATE
    ONDRIVEX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  target_link_options(ondrivex_wasm_tests PRIVATE ${ONDRIVEX_NODE_FLAGS})
  add_test(NAME wasm_unit_tests
           COMMAND node --no-experimental-fetch $<TARGET_FILE:ondrivex_wasm_tests>)
endif()
