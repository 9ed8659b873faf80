// The page's script: the trace as the scope's beam (beam).

// The beam (?beam=1, the beam button): the C++ side draws the trace as a
// scope's beam at the canvas's size (up to 1920 across, where WebGL scales
// it the rest of the way; light/beam_picture.h), its afterglow the glow's
// while that is on, and the canvas shows it; the exact page stays in
// `image`, for screenshots. A display setting, not a key: the address keeps
// it, and so does a share link.
const beam = (() => {
  const MAX_WIDTH = 1920;
  let on = false, last = null;  // last: the picture shown last, where it lies
  return {
    on: () => on,
    // The query's value: null when it is fine, else why not.
    choose(text) {
      if (text !== "0" && text !== "1") return "beam must be 1 (on) or 0 (off), not \u2018" + text + "\u2019";
      on = text === "1";
      return null;
    },
    toggle() {
      on = !on;
      const query = location.search.slice(1).split("&").filter((p) => p !== "" && !/^beam(=|$)/.test(p));
      if (on) query.push("beam=1");
      history.replaceState(history.state, "",
                           location.pathname + (query.length ? "?" + query.join("&") : "") + location.hash);
      if (!on) picture.all(glow.on() ? glow.picture : image);  // the page again, whole
      return on;
    },
    // The size of the picture the C++ side draws, or 0 while the beam is off.
    size() {
      if (!on) return 0;
      const w = canvas.width, h = canvas.height;
      return w <= MAX_WIDTH || picture.kind !== "webgl" ? [w, h] : [MAX_WIDTH, Math.round(h * MAX_WIDTH / w)];
    },
    // Rows first to last of the w x h picture (R, G, B, A bytes at ptr) changed.
    show(ptr, w, h, first, to) {
      last = { ptr, w, h };
      picture.device(new Uint8Array(Module.HEAPU8.buffer, ptr, w * h * 4), w, h, first, to);
    },
    // A copy of the picture shown last, or null.
    picture() {
      if (!last) return null;
      const bytes = new Uint8ClampedArray(Module.HEAPU8.buffer, last.ptr, last.w * last.h * 4);
      return new ImageData(new Uint8ClampedArray(bytes), last.w, last.h);
    },
  };
})();
if (field("beam")) {
  const why = beam.choose(field("beam").value);
  if (why !== null && api.failure === null) {
    wrongAddress("The address is not right: " + why + ".", "", { text: "Start without beam", href: without("beam") });
    window.Module = { noInitialRun: true, arguments: [], onAbort: () => {} };
  }
}
$("beam").setAttribute("aria-pressed", String(beam.on()));
$("beam").addEventListener("click", () => {
  $("beam").setAttribute("aria-pressed", String(beam.toggle()));
  say(beam.on() ? "The trace is drawn as a scope's beam." : "The trace is drawn as the page draws it.");
});
