// The page's script: the phosphor's afterglow (glow).

// The phosphor's afterglow (?phosphor=MS, the glow button): the C++ side
// fades the picture by the real time between frames, as the window's
// --phosphor does, and the canvas shows it; the exact page stays in
// `image`, for screenshots.
const glow = (() => {
  const DEFAULT_MS = 300;
  let ms = 0, chosen = DEFAULT_MS, shown = false;
  const glowing = new ImageData(W, H);
  return {
    picture: glowing,
    ms: () => ms,
    on: () => shown,
    // The query's value: null when it is fine, else why not.
    choose(text) {
      if (!/^\d{1,4}$/.test(text) || Number(text) > 2000) {
        return "phosphor must be a whole number of milliseconds from 0 to 2000, not \u2018" + text + "\u2019";
      }
      ms = Number(text);
      chosen = ms || DEFAULT_MS;
      return null;
    },
    toggle() { ms = ms ? 0 : chosen; return ms; },
    show(ptr) {
      if (!ptr) { shown = false; picture.all(image); return; }
      shown = true;
      const d = glowing.data;
      d.set(new Uint8Array(Module.HEAPU8.buffer, ptr, W * H * 4));
      for (let i = 0; i < d.length; i += 4) { const b = d[i]; d[i] = d[i + 2]; d[i + 2] = b; }
      picture.all(glowing);
    },
  };
})();
