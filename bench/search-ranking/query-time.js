// How long a query takes, A/B: the engines of two templates each build the
// index of the same entries (those of all the database.js files given,
// taken as one site), then answer the same queries (search(): the ranking
// and the first ten results with their snippets), A and B in turn, round
// after round. Prints each query's fastest time of each (the least
// disturbed by other work on the machine), the median and worst of those,
// and the median and largest ratio B/A.
//
//   node --max-old-space-size=8000 bench/search-ranking/query-time.js \
//     [--rounds N] [--queries FILE] A.js B.js path/to/database.js...
//
// --queries FILE: the queries to time, one a line (UTF-8), in place of the
// ones below (which suit an English site).
//
// e.g. git show main:template/_database.js >/tmp/base.js, then the four
// database.js files that run.sh builds (or any others).
"use strict";

const { readEntries, engine } = require("./evaluate.js");

// Typed starts of words, common words, and queries of queries.json's kind.
let QUERIES = ["d", "di", "dic", "dict", "s", "st", "str", "string methods", "list comprehension", "asyncio gather",
  "decorator", "subprocess timeout", "f-string", "GIL", "typing Protocol", "unicodedata normalize", "zip", "create index",
  "the", "a", "table", "function", "return value", "git log", "cmake", "python", "select from where", "config", "error", "file"];

function main() {
  const args = process.argv.slice(2);
  let rounds = 9;
  const at = args.indexOf("--rounds");
  if (at >= 0) rounds = Number(args.splice(at, 2)[1]);
  const listed = args.indexOf("--queries");
  if (listed >= 0) {
    QUERIES = require("node:fs").readFileSync(args.splice(listed, 2)[1], "utf8").split(/\r?\n/).filter((line) => line.trim() !== "");
  }
  if (args.length < 3 || !(rounds > 0) || QUERIES.length === 0) {
    console.error("usage: query-time.js [--rounds N] [--queries FILE] A.js B.js database.js...");
    process.exit(2);
  }
  const [a, b, ...databases] = args;
  // The sites one after the other, as one index.
  const strings = [];
  const links = [];
  for (const file of databases) {
    const entries = readEntries(file);
    const count = Math.min(entries.strings.length, entries.links.length);
    for (let n = 0; n < count; n++) {
      strings.push(entries.strings[n]);
      links.push(entries.links[n]);
    }
  }
  const indexes = [a, b].map((file) => engine(file).createIndex(strings, links).buildAll());
  const fastest = QUERIES.map(() => [Infinity, Infinity]);
  for (let round = 0; round < rounds; round++) {
    QUERIES.forEach((query, q) => {
      indexes.forEach((index, k) => {
        index.lastRanked = null; // no answer kept from the round before
        const start = process.hrtime.bigint();
        index.search(query, 0, 10);
        fastest[q][k] = Math.min(fastest[q][k], Number(process.hrtime.bigint() - start) / 1e6);
      });
    });
  }
  QUERIES.forEach((query, q) => console.log(`${query.padEnd(24)} ${fastest[q].map((t) => t.toFixed(2).padStart(7)).join(" ")} ms`));
  const sorted = (list) => list.slice().sort((x, y) => x - y);
  const median = (list) => sorted(list)[list.length >> 1];
  [a, b].forEach((file, k) => {
    const times = fastest.map((pair) => pair[k]);
    console.log(`${file}: median ${median(times).toFixed(2)} ms, worst ${Math.max(...times).toFixed(2)} ms`);
  });
  const ratios = fastest.map(([x, y]) => y / x);
  console.log(`B/A per query: median ${median(ratios).toFixed(2)}, largest ${Math.max(...ratios).toFixed(2)} (${rounds} rounds)`);
}

main();
