// How well the search ranks: for each query of queries.json, the rank of
// the first page a reader wants, on indexes built by zanthor.
//
//   node bench/search-ranking/evaluate.js SITE=path/to/database.js ...
//
// SITE is a site folder named in queries.json (python, postgresql, git,
// cmake); its database.js is the index of that folder, built from the
// folder above it (so links read SITE/...): bench/search-ranking/run.sh
// builds them from Debian's documentation packages. The engine is the
// repository's template/_database.js, not the one inside database.js, so a
// change to the ranking is measured without indexing again.
//
// Prints each query's rank (0 when not found) and, per set, how many wanted
// pages are first, in the top 3 and in the top 10, and the mean reciprocal
// rank, and the same summed over every set whose name begins with
// "held-out". With --verbose, also the first five pages of each query.
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const here = __dirname;
const repoTemplate = path.join(here, "..", "..", "template", "_database.js");

// The entries of database.js, read from the indexer's fixed line format.
function readEntries(file) {
  const text = fs.readFileSync(file, "utf8");
  const strings = [];
  const links = [];
  const line = /^Key(String|Link)\[([0-9]+)\]= "(.*)";\r?$/gm;
  let m;
  while ((m = line.exec(text)) !== null) {
    const value = m[3].replace(/\\\\/g, "\\");
    if (m[1] === "String") strings[Number(m[2])] = value;
    else links[Number(m[2])] = value;
  }
  return { strings, links };
}

// The search engine of a template (the repository's by default).
function engine(file = repoTemplate) {
  const code = fs.readFileSync(file, "utf8").replace("$DataBase$", "").replace("$RecordCount$", "0");
  const context = vm.createContext({});
  vm.runInContext(code, context, { filename: path.basename(file) });
  return context.ZanthorSearch;
}

function main() {
  const args = process.argv.slice(2);
  const verbose = args.includes("--verbose");
  const sites = new Map();
  for (const arg of args) {
    const at = arg.indexOf("=");
    if (at > 0) sites.set(arg.slice(0, at), arg.slice(at + 1));
  }
  if (sites.size === 0) {
    console.error("usage: evaluate.js [--verbose] SITE=path/to/database.js ...");
    process.exit(2);
  }
  const queries = JSON.parse(fs.readFileSync(path.join(here, "queries.json"), "utf8"));
  const search = engine();
  const indexes = new Map();
  for (const [site, file] of sites) {
    const { strings, links } = readEntries(file);
    indexes.set(site, search.createIndex(strings, links).buildAll());
  }
  const summary = (name, tally) =>
    `${name}: first ${tally.first}/${tally.count}, top 3 ${tally.top3}/${tally.count}, top 10 ${tally.top10}/${tally.count}, MRR ${(tally.reciprocal / Math.max(1, tally.count)).toFixed(3)}`;
  const heldOut = { count: 0, first: 0, top3: 0, top10: 0, reciprocal: 0 };
  let heldOutSets = 0;
  for (const set of Object.keys(queries)) {
    if (set === "_") continue;
    const tally = { count: 0, first: 0, top3: 0, top10: 0, reciprocal: 0 };
    console.log(`== ${set}`);
    for (const [site, list] of Object.entries(queries[set])) {
      const index = indexes.get(site);
      if (!index) continue;
      for (const [query, wanted] of list) {
        const ranked = index.rank(query);
        const pageLinks = ranked.pages.map((page) => index.pageLinks[page]);
        const at = pageLinks.findIndex((link) => wanted.some((w) => link === `${site}/${w}`));
        const rank = at + 1;
        tally.count++;
        if (rank === 1) tally.first++;
        if (rank >= 1 && rank <= 3) tally.top3++;
        if (rank >= 1 && rank <= 10) tally.top10++;
        if (rank >= 1) tally.reciprocal += 1 / rank;
        console.log(`${String(rank).padStart(4)}  ${site}: ${query}`);
        if (verbose) for (const link of pageLinks.slice(0, 5)) console.log(`        ${link}`);
      }
    }
    console.log(summary(set, tally));
    if (set.startsWith("held-out")) {
      heldOutSets++;
      for (const key of Object.keys(heldOut)) heldOut[key] += tally[key];
    }
  }
  if (heldOutSets > 1) console.log(summary("held-out (all)", heldOut));
}

if (require.main === module) main();

module.exports = { readEntries, engine };
