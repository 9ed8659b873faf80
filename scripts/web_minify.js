// Makes the built page smaller, in place (scripts/web.sh):
//   node scripts/web_minify.js PAGE.html
// Each inline script goes through terser (Debian's node-terser): its local
// names shortened, its code compacted. The names at a script's top level
// (the program's own script's, which its parts share) stay as they are, and so
// do the properties. In the styles, the spaces around the punctuation go.
"use strict";
const fs = require("fs");
const { minify } = require("terser");

function style(css) {
  return css.replace(/\s+/g, " ").replace(/ ?([{};,>]) ?/g, "$1").replace(/: /g, ":").replace(/;}/g, "}");
}

async function main(path) {
  const page = fs.readFileSync(path, "utf8");
  const parts = page.split(/(<script>[\s\S]*?<\/script>|<style>[\s\S]*?<\/style>)/);
  for (let i = 1; i < parts.length; i += 2) {
    const [, tag, body] = /^<(script|style)>([\s\S]*)<\/\1>$/.exec(parts[i]);
    if (tag === "style") {
      parts[i] = "<style>" + style(body) + "</style>";
      continue;
    }
    const out = await minify(body, { ecma: 2020, toplevel: false, compress: { passes: 2 }, mangle: true });
    if (out.code === undefined || out.code.includes("</script")) throw new Error("a script of the page did not minify");
    parts[i] = "<script>" + out.code + "</script>";
  }
  fs.writeFileSync(path, parts.join(""));
}

main(process.argv[2]).catch((e) => {
  console.error("scripts/web_minify.js: " + (e.message || e));
  process.exit(1);
});
