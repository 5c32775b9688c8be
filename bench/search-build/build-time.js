// How long the search index takes to build, A/B: the engines of templates
// (as many as given) build the index of the same database.js in turn, runs
// interleaved, and the median of each is printed with its ratio to the
// first. The entries are read from the indexer's line format once, as the
// worker does, so only the build is timed.
//
//   node bench/search-build/build-time.js [--runs N] DB.js BASE.js [NEW.js...]
//
// e.g. git show main:template/_database.js >/tmp/base.js; node
// bench/search-build/build-time.js site/database.js /tmp/base.js
// template/_database.js
"use strict";

const fs = require("node:fs");
const vm = require("node:vm");

function readEntries(file) {
  const text = fs.readFileSync(file, "utf8");
  const strings = [];
  const links = [];
  const line = /^Key(String|Link)\[([0-9]+)\]= "(.*)";\r?$/gm;
  let m, lastLink = null;
  while ((m = line.exec(text)) !== null) {
    const value = m[3].replace(/\\\\/g, "\\");
    if (m[1] === "String") strings[Number(m[2])] = value;
    else links[Number(m[2])] = lastLink = value === lastLink ? lastLink : value;
  }
  return { strings, links };
}

function engine(file) {
  const code = fs.readFileSync(file, "utf8").replace("$DataBase$", "").replace("$RecordCount$", "0");
  // In this context, not a new one: a vm context's globals are slow to
  // look up, which a browser's are not.
  vm.runInThisContext(code, { filename: file });
  return globalThis.ZanthorSearch;
}

function median(list) {
  const sorted = list.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function main() {
  const args = process.argv.slice(2);
  let runs = 9;
  const at = args.indexOf("--runs");
  if (at >= 0) runs = Number(args.splice(at, 2)[1]);
  if (args.length < 2) {
    console.error("usage: build-time.js [--runs N] DB.js TEMPLATE.js [TEMPLATE.js...]");
    process.exit(2);
  }
  const { strings, links } = readEntries(args[0]);
  const engines = args.slice(1).map(engine);
  const times = engines.map(() => []);
  for (let run = 0; run < runs; run++) {
    engines.forEach((search, k) => {
      if (global.gc) global.gc();
      const start = performance.now();
      search.createIndex(strings, links).buildAll();
      times[k].push(performance.now() - start);
    });
  }
  const base = median(times[0]);
  args.slice(1).forEach((name, k) => {
    const m = median(times[k]);
    console.log(`${name}: median ${m.toFixed(0)} ms of ${runs} (${times[k].map((t) => t.toFixed(0)).join(" ")}), ${(base / m).toFixed(2)}x the first`);
  });
}

main();
