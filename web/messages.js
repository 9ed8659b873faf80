// The page's script: what the page says when the program ends or cannot
// start (notice, ending, failed, wrongAddress), in the page's words.

function notice(text, detail, link) {
  $("loading").hidden = true;
  $("ended-text").textContent = text;
  $("ended-detail").textContent = detail || "";
  $("ended-detail").hidden = !detail;
  const a = $("ended-link");
  a.hidden = !link;
  if (link) { a.textContent = link.text; a.href = link.href; }
  $("ended").hidden = false;
  say(text + (detail ? " " + detail : ""));
  (link ? a : $("again")).focus();
}
// The program's own message, in the page's words.
function ending(code) {
  const last = api.output.trim().split("\n").pop() || "";
  const usage = /^ondrivex: --(keys|frames|fps)(?::| takes)? (.*?)(?: \(see ondrivex --help\))?$/.exec(lastError);
  if (code === 2 && usage) {
    const [, name, rest] = usage;
    if (name === "keys" && share.fromLink() && !field("keys")) {
      return linkUnread(rest.replace(/^(?:line \d+: )?unknown key '(.*)' \((.*)\)$/,
                                     "it has no key '$1': a key is $2"));
    }
    const key = /^(?:line \d+: )?unknown key '(.*)' \((.*)\)$/.exec(rest);
    const reason = key ? name + " has no key '" + key[1] + "': a key is " + key[2] + ", and spaces separate them"
      : /^a whole number/.test(rest) ? name + " must be " + rest : name + ": " + rest.replace(/^line \d+: /, "");
    return ["The address is not right: " + reason.replace(/'([^']*)'/g, "\u2018$1\u2019") + ".", "",
            { text: "Start without " + name, href: without(name) }];
  }
  if (code === 255 && last === "Numeric co-processor required" && field("87")) {
    return [last + " (exit 255).",
            "The address says 87=" + field("87").value + ": the program takes it that the PC has no maths " +
            "co-processor, and stops, as it did on such a PC.", { text: "Start without 87", href: without("87") }];
  }
  if (code === 255 && last === "^C") return ["The break (Ctrl+Pause) stopped the program: ^C (exit 255).", ""];
  if (code === 0) return ["The program has ended (exit 0).", ""];
  return ["The program stopped (exit " + code + ").", lastError.replace(/ \(see ondrivex --help\)$/, "") || last];
}
// A share link whose run cannot be read: the run does not start, and the
// page without the link is offered. The same for a link that does not
// decode as for one whose keys the program does not know.
const afresh = () => location.pathname + location.search;
function linkUnread(why) {
  return ["The address is not right: the link's run cannot be read (" +
          why.replace(/'([^']*)'/g, "\u2018$1\u2019") + ").", "",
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
