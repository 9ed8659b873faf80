// The page's benchmark build only (scripts/web.sh --bench): ondrivex.frameCost(worst),
// the frame's median cost in microseconds, as bench/frame_timing measures it
// (app/page_bench.cpp; it blocks for seconds). Joined to the program's script
// (emscripten's --pre-js), after the page's own.
window.ondrivex.frameCost = (worst) => Module.ccall("ondrivex_frame_cost", "number", ["number"], [worst ? 1 : 0]);
