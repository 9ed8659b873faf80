// The page's script: the phosphor's afterglow (glow), and the page shown once
// an animation frame (shown).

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

// What the program presents, shown once an animation frame: the frames run
// in one (many, unpaced or skipping a replay) change the same page, and only
// the last is ever seen. The rows changed since the page was last shown, and
// the afterglow's newest picture, wait for the end of the animation frame's
// task (a microtask), or for the run's end (now).
const shown = (() => {
  const NONE = -1;
  let ptr = 0, first = H, last = 0, glowing = NONE, due = false;
  function show() {
    due = false;
    if (first < last) {
      image.data.set(new Uint8Array(Module.HEAPU8.buffer, ptr + first * W * 4, (last - first) * W * 4),
                     first * W * 4);
      // The page's 0xAARRGGBB words are B, G, R, A bytes: swap to R, G, B, A.
      const d = image.data;
      for (let i = first * W * 4; i < last * W * 4; i += 4) { const b = d[i]; d[i] = d[i + 2]; d[i + 2] = b; }
    }
    if (glowing !== NONE) glow.show(glowing);
    else if (first < last && !glow.on() && !beam.on()) picture.rows(image, first, last);  // only the rows that changed
    first = H; last = 0; glowing = NONE;
  }
  const soon = () => { if (!due) { due = true; queueMicrotask(show); } };
  return {
    rows(at, from, to) {
      if (from >= to) return;
      ptr = at; first = Math.min(first, from); last = Math.max(last, to);
      soon();
    },
    glow(at) { glowing = at; soon(); },
    now() { if (due) show(); },
  };
})();
