// The page's script: rec, the GIF of the run (gif) and, where the browser
// records one, its video with the sound (video).

// The video beside the GIF: the browser's MediaRecorder of the picture's
// canvas at the run's 70 frames a second and, while Sound is on, the page's
// sound (WebM or MP4, whichever the browser makes).
const video = (() => {
  const TYPES = ["video/webm;codecs=vp9,opus", "video/webm;codecs=vp8,opus", "video/webm", "video/mp4"];
  let recorder = null, chunks = [], last = null, name = "";
  const type = () => typeof MediaRecorder === "function" && typeof $("scope").captureStream === "function"
    ? TYPES.find((t) => MediaRecorder.isTypeSupported(t)) || null : null;
  return {
    start(stem) {
      const t = type();
      if (!t) return;
      try {
        const stream = $("scope").captureStream(70);
        const sound = api.soundStream ? api.soundStream() : null;
        if (sound) for (const track of sound.getAudioTracks()) stream.addTrack(track);
        chunks = [];
        recorder = new MediaRecorder(stream, { mimeType: t });
        recorder.ondataavailable = (e) => { if (e.data.size > 0) chunks.push(e.data); };
        name = stem + (t.startsWith("video/mp4") ? ".mp4" : ".webm");
        recorder.start(1000);
      } catch (e) {
        recorder = null;  // the GIF goes on alone
      }
    },
    // Stops it; the video (or null where none was made), once whole.
    stop: () => new Promise((done) => {
      if (!recorder) { done(null); return; }
      const r = recorder;
      recorder = null;
      r.onstop = () => {
        last = chunks.length ? new Blob(chunks, { type: r.mimeType }) : null;
        chunks = [];
        for (const track of r.stream.getTracks()) if (track.kind === "video") track.stop();
        done(last);
      };
      r.stop();
    }),
    drop() { if (recorder) { recorder.ondataavailable = null; recorder.stop(); recorder = null; } chunks = []; },
    last: () => last,
    name: () => name,
  };
})();

// A file saved as a download.
function saveFile(blob, name) {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(blob);
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
}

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
      if (on) { parts = []; frames = 0; name = stamp(); video.start(name.slice(0, -4)); tell("Recording."); }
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
      if (!ok) { parts = []; video.drop(); tell("The recording failed: " + error); return; }
      last = new Blob(parts, { type: "image/gif" });
      parts = [];
      saveFile(last, name);
      video.stop().then((v) => {
        if (v) saveFile(v, video.name());
        tell("The recording is saved as " + name + (v ? " and " + video.name() : "") + ".");
      });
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
// The last recording's video, as a data: URL (for tests), or null.
api.recordedVideo = () => !video.last() ? Promise.resolve(null) : new Promise((done) => {
  const r = new FileReader();
  r.onload = () => done(r.result);
  r.readAsDataURL(video.last());
});
api.recordedVideoName = () => video.name();
