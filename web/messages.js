// The page's script: what the page says when the program ends or cannot
// start (notice, ending, failed, wrongAddress), in the page's words.

// Control characters (a NUL from ?87=%00) shown by their code point.
const printable = (text) => text.replace(/[\u0000-\u001f\u007f-\u009f]/g,
  (c) => "U+" + c.charCodeAt(0).toString(16).toUpperCase().padStart(4, "0"));
function notice(text, detail, link) {
  text = printable(text);
  detail = printable(detail || "");
  $("loading").hidden = true;
  $("ended-text").textContent = text;
  $("ended-detail").textContent = detail;
  $("ended-detail").hidden = !detail;
  const a = $("ended-link");
  a.hidden = !link;
  if (link) { a.textContent = link.text; a.href = link.href; }
  $("ended").hidden = false;
  placeEnded();
  say(text + (detail ? " " + detail : ""));
  (link ? a : $("again")).focus();
}
// The end's message over the picture where it fits there, else over the
// middle of the page (its words scrolling where even that is short).
function placeEnded() {
  const box = $("ended");
  if (box.hidden) return;
  for (const p of ["inset", "width", "margin"]) box.style[p] = "";
  const r = screen.getBoundingClientRect(), b = box.getBoundingClientRect();
  if (b.width <= r.width - 16 && b.height <= r.height - 16) {
    box.style.margin = "0";
    box.style.width = b.width + "px";  // as it was laid out in the middle
    box.style.inset = `${r.top + (r.height - b.height) / 2}px auto auto ${r.left + (r.width - b.width) / 2}px`;
  }
}
window.addEventListener("resize", placeEnded);
// Words that scroll are reached by the keyboard too, whenever they come to scroll.
new ResizeObserver(() => {
  const words = $("ended-words");
  if (words.scrollHeight > words.clientHeight || words.scrollWidth > words.clientWidth) words.tabIndex = 0; else words.removeAttribute("tabindex");
}).observe($("ended-words"));
// The program's "unknown key 'K' (U+XXXX) (what a key is)", without its
// line (an address's keys are one line): [the key, its code point or "",
// what a key is], or null.
function unknownKey(text) {
  const m = /^(?:line \d+: )?unknown key '(.*?)'(?: \((U\+[0-9A-F]+)\))? \((.*)\)$/.exec(text);
  return m && [m[1], m[2] || "", m[3]];
}
const quoted = (text) => text.replace(/'([^']*)'/g, "\u2018$1\u2019");
// The program's own message, in the page's words.
function ending(code) {
  const last = api.output.trim().split("\n").pop() || "";
  const usage = /^ondrivex: --(keys|frames|fps)(?::| takes)? (.*?)(?: \(see ondrivex --help\))?$/.exec(lastError);
  if (code === 2 && usage) {
    const [, name, rest] = usage;
    const key = unknownKey(rest);
    const named = key && "\u2018" + key[0] + "\u2019" + (key[1] ? " (" + key[1] + ")" : "");
    if (name === "keys" && share.fromLink() && !field("keys")) {
      return linkUnread(key ? "it has no key " + named + ": a key is " + key[2] : rest.replace(/^line \d+: /, ""));
    }
    const reason = key ? name + " has no key " + named + ": a key is " + key[2] + ", and spaces separate them"
      : /^a whole number/.test(rest) ? name + " must be " + rest : name + ": " + rest.replace(/^line \d+: /, "");
    return ["The address is not right: " + quoted(reason) + ".", "",
            { text: "Start without " + name, href: without(name) }];
  }
  if (code === 255 && last === "Numeric co-processor required" && field("87")) {
    return [last + " (exit 255).",
            "The address says 87=" + field("87").value + ": the program takes it that the PC has no maths " +
            "co-processor, and stops, as it did on such a PC.", { text: "Start without 87", href: without("87") }];
  }
  if (code === 255 && last === "^C") return ["The break stopped the program: ^C (exit 255).", ""];
  if (code === 0) return ["The program has ended (exit 0).", ""];
  return ["The program stopped (exit " + code + ").", lastError.replace(/ \(see ondrivex --help\)$/, "") || last];
}
// A share link whose run cannot be read: the run does not start, and the
// page without the link is offered. The same for a link that does not
// decode as for one whose keys the program does not know.
const afresh = () => location.pathname + location.search;
function linkUnread(why) {
  return ["The address is not right: the link's run cannot be read (" + quoted(why) + ").", "",
          { text: "Start afresh", href: afresh() }];
}
// The program could not start at all.
function failed(text, detail) {
  if (api.failure !== null || api.exitCode !== null) return;
  running = false;
  api.failure = text + " " + detail;
  api.exitCode = -1;
  keysOff();
  $("again").textContent = "Try again";
  notice(text, detail);
}

// After a wrong address, the clean page (no query, no link); else the same run again.
let wrong = false;
$("again").addEventListener("click", () => {
  if (wrong) location.assign(location.pathname); else location.reload();
});

// A wrong address the page finds itself: exit 2, as the program's usage
// errors, and the program does not run.
function wrongAddress(text, detail, link) {
  if (api.exitCode !== null) return;
  api.exitCode = 2;
  running = false;
  keysOff();
  $("sound").disabled = true;
  wrong = true;
  notice(text, detail, link);
}
