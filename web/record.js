// The page's script: rec, the GIF of the run (gif).

// Record: a GIF of the run from the press to the next (or the end), made by
// the recorder of --record FILE.gif; its bytes come as they are made and
// are kept as a list of blobs, so the page grows by the GIF's size only.
const gif = (() => {
  const CHUNK = 1 << 18;
  let on = false, parts = [], buffer = null, used = 0, frames = 0, name = "", last = null;
  const stamp = () => dated(".gif");
  const length = () => {
    const s = Math.floor(frames / 70);
    return Math.floor(s / 60) + ":" + String(s % 60).padStart(2, "0");
  };
  const label = () => {
    $("record").setAttribute("aria-pressed", String(on));
    $("record").textContent = on ? length() : "rec";
    $("record").setAttribute("aria-label", on ? length() + " recorded: stop recording" : "rec: record a GIF");
    tooltip($("record"));
  };
  const seal = () => { if (used) parts.push(new Blob([buffer.subarray(0, used)])); buffer = null; used = 0; };
  return {
    on: () => on,
    toggle() {
      if (!on && api.exitCode !== null) return false;  // before the first frame is fine
      on = !on;
      if (on) { parts = []; frames = 0; name = stamp(); tell("Recording."); }
      label();
      return on;
    },
    tick() { if (on && ++frames % 35 === 0) label(); },
    bytes(b) {
      if (buffer && used + b.length > CHUNK) seal();
      if (b.length > CHUNK) { parts.push(new Blob([b.slice()])); return; }
      if (!buffer) buffer = new Uint8Array(CHUNK);
      buffer.set(b, used);
      used += b.length;
    },
    done(ok, error) {
      on = false;
      label();
      seal();
      if (!ok) { parts = []; tell("The recording failed: " + error); return; }
      last = new Blob(parts, { type: "image/gif" });
      parts = [];
      const a = document.createElement("a");
      a.href = URL.createObjectURL(last);
      a.download = name;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 60000);
      tell("The recording is saved as " + name + ".");
    },
    last: () => last,
    name: () => name,
  };
})();
$("record").addEventListener("click", () => gif.toggle());
api.record = () => gif.toggle();
// The last recording, as a data: URL (for tests), or null.
api.recorded = () => !gif.last() ? Promise.resolve(null) : new Promise((done) => {
  const r = new FileReader();
  r.onload = () => done(r.result);
  r.readAsDataURL(gif.last());
});
api.recordedName = () => gif.name();
