// Drives the search pages that run.sh has laid out in the scratch folder
// through headless chromium, and prints the figures per site, one column per
// page (and pagefind):
//
//   node bench.js --scratch DIR --site NAME... --contender LABEL... [--rounds N] [--quick]
//
// Each (site, page) pair is served from its own folder DIR/roots/SITE/LABEL
// by a small http server on 127.0.0.1 (gzip for text, as a web server
// would), and opened in a new browser with a fresh profile each round. The
// rounds go through the pages in turn, so that a change in the machine's
// speed touches all of them alike; every figure is the median over rounds.
"use strict";

const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const { chromium } = require("playwright-core");

const FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];
const TYPING_DELAY_MS = 80; // between key presses, as a quick typist
const SETTLE_MS = 300; // quiet time after each query's results
const HEAP_AFTER = 10; // queries before the heap is taken
const TIMEOUT_MS = Number(process.env.ZANTHOR_BENCH_TIMEOUT_MS) || 180000;

function parseArguments(argv) {
  const options = { rounds: 5, quick: false, sites: [], contenders: [], scratch: null };
  for (let i = 0; i < argv.length; i++) {
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${argv[i]} needs a value`);
      return argv[++i];
    };
    switch (argv[i]) {
      case "--rounds": options.rounds = Number(value()); break;
      case "--quick": options.quick = true; break;
      case "--site": options.sites.push(value()); break;
      case "--contender": options.contenders.push(value()); break;
      case "--scratch": options.scratch = value(); break;
      default: throw new Error(`unknown argument ${argv[i]}`);
    }
  }
  if (!options.scratch || !options.sites.length || !options.contenders.length) {
    throw new Error("needs --scratch, --site and --contender");
  }
  if (!(options.rounds >= 1)) throw new Error("--rounds needs a positive number");
  return options;
}

// --- The server --------------------------------------------------------------

const TYPES = {
  ".htm": "text/html; charset=utf-8",
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".wasm": "application/wasm",
};
const COMPRESSED = new Set([".htm", ".html", ".js", ".mjs", ".css", ".json", ".svg", ".wasm"]);

// Serves `root` (links followed) and counts the bytes it sends, headers
// included, as they leave for the browser.
function serve(root) {
  const gzipped = new Map();
  const sockets = new Set();
  let closedBytes = 0;
  const server = http.createServer((request, response) => {
    let file = null;
    try {
      const name = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
      file = path.resolve(root, "." + name);
      if (file !== root && !file.startsWith(root + path.sep)) file = null;
      else if (fs.statSync(file).isDirectory()) file = path.join(file, "index.html");
    } catch {
      file = null;
    }
    let body;
    try {
      body = file && fs.readFileSync(file);
    } catch {
      body = null;
    }
    if (!body) {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found");
      return;
    }
    const extension = path.extname(file).toLowerCase();
    const headers = { "Content-Type": TYPES[extension] || "application/octet-stream", "Cache-Control": "no-store" };
    if (COMPRESSED.has(extension) && /\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
      if (!gzipped.has(file)) gzipped.set(file, zlib.gzipSync(body));
      body = gzipped.get(file);
      headers["Content-Encoding"] = "gzip";
    }
    headers["Content-Length"] = body.length;
    response.writeHead(200, headers);
    response.end(body);
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => {
      closedBytes += socket.bytesWritten;
      sockets.delete(socket);
    });
  });
  const sent = () => [...sockets].reduce((sum, socket) => sum + socket.bytesWritten, closedBytes);
  // Compress the big files before the first round, not during it.
  const warm = (name) => {
    const file = path.join(root, name);
    if (fs.existsSync(file)) gzipped.set(file, zlib.gzipSync(fs.readFileSync(file)));
  };
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () =>
      resolve({ server, sent, warm, url: `http://127.0.0.1:${server.address().port}/search.html` }),
    );
  });
}

// --- In the page ----------------------------------------------------------------

// Installed before the page's own scripts. Records, against the page's
// clock (performance.now, from the start of the navigation):
// - each key press, and the next frame painted after it and after its
//   input event (a requestAnimationFrame callback, then a message, which
//   runs once that frame is out);
// - long tasks (PerformanceObserver "longtask");
// - when the search is ready: #site-search's data-state turning "ready",
//   or, on a page without data-state, the load event (its database.js has
//   run by then);
// - each result list shown: ol.search-results's data-query, or, on a page
//   without it, the box's value after each input event (that page renders
//   its results synchronously in its input handler), and the frame painted
//   after it.
function probe() {
  const bench = (window.__bench = {
    keys: [],
    longTasks: [],
    readyAt: null,
    readyPainted: null,
    readyQuery: null,
    shown: [],
    renders: [],
    contract: false,
  });
  const tell = (kind, detail) => {
    if (typeof window.__benchTell === "function") window.__benchTell(kind, detail);
  };
  const afterPaint = (done) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done(performance.now());
      channel.port2.postMessage(0);
    });
  try {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) bench.longTasks.push([entry.startTime, entry.duration]);
    }).observe({ type: "longtask", buffered: true });
  } catch {
    bench.longTasks = null;
  }
  const ready = () => {
    if (bench.readyAt !== null) return;
    bench.readyAt = performance.now();
    const list = document.querySelector("ol.search-results");
    bench.readyQuery = list && list.getAttribute("data-query");
    afterPaint((t) => {
      bench.readyPainted = t;
      tell("ready", bench.readyAt);
    });
  };
  const shown = (query) => {
    const record = { query, at: performance.now(), painted: null };
    bench.shown.push(record);
    afterPaint((t) => {
      record.painted = t;
      tell("shown", query);
    });
  };
  const look = (records) => {
    for (const record of records || []) {
      if (record.attributeName !== "data-query" || !record.target.hasAttribute("data-query")) continue;
      const render = { query: record.target.getAttribute("data-query"), at: performance.now(), painted: null };
      bench.renders.push(render);
      afterPaint((t) => (render.painted = t));
    }
    const container = document.getElementById("site-search");
    if (container && container.hasAttribute("data-state")) {
      bench.contract = true;
      if (container.getAttribute("data-state") === "ready") ready();
    }
    const list = document.querySelector("ol.search-results");
    if (list && list.hasAttribute("data-query")) {
      bench.contract = true;
      const query = list.getAttribute("data-query");
      if (query !== bench.lastQuery) {
        bench.lastQuery = query;
        shown(query);
      }
    }
  };
  new MutationObserver(look).observe(document, {
    subtree: true,
    attributes: true,
    attributeFilter: ["data-state", "data-query"],
  });
  addEventListener(
    "keydown",
    (event) => {
      const key = { key: event.key, at: event.timeStamp, painted: null, pending: 1 };
      bench.keys.push(key);
      bench.lastKey = key;
      afterPaint((t) => {
        if (--key.pending === 0) key.painted = t;
      });
    },
    true,
  );
  addEventListener("input", (event) => {
    const key = bench.lastKey;
    if (key && key.painted === null) {
      key.pending++;
      afterPaint((t) => {
        if (--key.pending === 0) key.painted = t;
      });
    }
    look(null);
    if (!bench.contract && event.target && event.target.id === "search-box") shown(event.target.value);
  });
  addEventListener("load", () => {
    look(null);
    if (!bench.contract) ready();
  });
}

// The result links in rank order, as paths from the site's root.
function resultPaths() {
  return Array.from(document.querySelectorAll("ol.search-results li.search-result a.search-link"), (a) =>
    a.getAttribute("href"),
  );
}

function normalise(href) {
  let p = href.replace(/[#?].*$/, "").replace(/^(\.\/|\/)+/, "");
  try {
    p = decodeURIComponent(p);
  } catch {
    /* kept as it is */
  }
  if (p === "" || p.endsWith("/")) p += "index.html";
  return p;
}

// --- One round -------------------------------------------------------------------

async function measure(endpoint, queries, early = false) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zanthor-search-bench-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.ZANTHOR_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: FLAGS,
    viewport: { width: 1000, height: 800 },
  });
  try {
    context.setDefaultTimeout(TIMEOUT_MS);
    const page = context.pages()[0] || (await context.newPage());
    const waiting = new Map();
    const seen = { ready: false, shown: new Set() };
    // Waits for the page to be ready ("ready") or to show a query's results
    // ("shown:QUERY"); a page that never does fails the run.
    const waitFor = (key) =>
      new Promise((resolve, reject) => {
        if ((key === "ready" && seen.ready) || seen.shown.has(key)) return resolve();
        const timer = setTimeout(() => {
          waiting.delete(key);
          reject(new Error(`${endpoint.url}: no ${key} within ${TIMEOUT_MS / 1000} s`));
        }, TIMEOUT_MS);
        waiting.set(key, () => {
          clearTimeout(timer);
          resolve();
        });
      });
    let firstResultsBytes = null;
    await page.exposeBinding("__benchTell", (_, kind, detail) => {
      const key = kind === "ready" ? "ready" : "shown:" + detail;
      if (kind === "ready") seen.ready = true;
      else {
        seen.shown.add(key);
        if (firstResultsBytes === null && detail.trim() !== "") firstResultsBytes = endpoint.sent() - baseline;
      }
      const resolve = waiting.get(key);
      if (resolve) {
        waiting.delete(key);
        resolve();
      }
    });
    await page.addInitScript(probe);

    // The page's main thread and its workers, for the heap.
    const cdp = await context.newCDPSession(page);
    const workers = new Map();
    const replies = new Map();
    let messageId = 0;
    cdp.on("Target.attachedToTarget", (event) => {
      if (event.targetInfo.type === "worker") workers.set(event.sessionId, event.targetInfo.url);
    });
    cdp.on("Target.detachedFromTarget", (event) => workers.delete(event.sessionId));
    cdp.on("Target.receivedMessageFromTarget", (event) => {
      const message = JSON.parse(event.message);
      if (replies.has(message.id)) {
        replies.get(message.id)(message.result || {});
        replies.delete(message.id);
      }
    });
    const inWorker = (sessionId, method, params = {}) =>
      new Promise((resolve) => {
        const id = ++messageId;
        replies.set(id, resolve);
        cdp
          .send("Target.sendMessageToTarget", { sessionId, message: JSON.stringify({ id, method, params }) })
          .catch(() => resolve({}));
      });
    await cdp.send("Target.setAutoAttach", { autoAttach: true, waitForDebuggerOnStart: false, flatten: false });
    // The JS heap in use, and apart from it what array buffers and external
    // strings (a script's source, say) hold outside it.
    const heap = async () => {
      await cdp.send("HeapProfiler.collectGarbage");
      const usage = [await cdp.send("Runtime.getHeapUsage")];
      for (const sessionId of workers.keys()) {
        await inWorker(sessionId, "HeapProfiler.collectGarbage");
        usage.push(await inWorker(sessionId, "Runtime.getHeapUsage"));
      }
      const sum = (field) => usage.reduce((total, u) => total + (u[field] || 0), 0);
      return { used: sum("usedSize"), backing: sum("backingStorageSize"), workers: workers.size };
    };

    // When the last byte of database.js arrived (Resource Timing's
    // responseEnd, in the worker that fetched it or on the page), and the
    // worker's own marks, all on the page's clock.
    const loading = async () => {
      const read = `(() => {
        const entries = performance.getEntriesByType("resource").filter((e) => /database\\.js$/.test(e.name));
        return JSON.stringify({
          origin: performance.timeOrigin,
          lastByte: entries.length ? entries[entries.length - 1].responseEnd : null,
          marks: performance.getEntriesByType("mark").map((m) => [m.name, m.startTime]),
        });
      })()`;
      const seen = [JSON.parse(await page.evaluate(read))];
      for (const sessionId of workers.keys()) {
        const reply = await inWorker(sessionId, "Runtime.evaluate", { expression: read, returnByValue: true });
        if (reply.result && typeof reply.result.value === "string") seen.push(JSON.parse(reply.result.value));
      }
      const origin = seen[0].origin;
      const out = { lastByte: null, marks: [] };
      for (const s of seen) {
        if (s.lastByte !== null) out.lastByte = s.lastByte + s.origin - origin;
        for (const [name, at] of s.marks) out.marks.push([name, at + s.origin - origin]);
      }
      return out;
    };

    const baseline = endpoint.sent();
    await page.goto(endpoint.url, { waitUntil: "commit" });
    // The reader clicks into the box as soon as there is one.
    await page.click("#search-box");
    if (early) {
      // ... and types at once, before the index is ready: from the last
      // byte of database.js to the first frame showing the results of the
      // whole index (which data-state "ready" says are in the list).
      const { query } = queries[0];
      await page.keyboard.type(query);
      await waitFor("ready");
      await waitFor("shown:" + query);
      await page.waitForTimeout(SETTLE_MS);
      const probe = await page.evaluate(() => ({
        readyAt: window.__bench.readyAt,
        readyPainted: window.__bench.readyPainted,
        readyQuery: window.__bench.readyQuery,
        renders: window.__bench.renders,
        lastKey: window.__bench.keys[window.__bench.keys.length - 1].at,
      }));
      const { lastByte } = await loading();
      let complete = probe.readyQuery === query ? probe.readyPainted : null;
      if (complete === null) {
        const after = probe.renders.find((r) => r.query === query && r.at >= probe.readyAt);
        complete = after ? after.painted : null;
      }
      return {
        typedBeforeReady: probe.lastKey < probe.readyAt,
        typedToResults: lastByte === null || complete === null || !(probe.lastKey < probe.readyAt) ? null : complete - lastByte,
      };
    }
    await waitFor("ready");

    const result = { queries: [], heap: null, collecting: [0, 0], ...(await loading()) };
    let typingFrom = null;
    for (let i = 0; i < queries.length; i++) {
      const { query, want } = queries[i];
      await page.fill("#search-box", "");
      await page.waitForTimeout(SETTLE_MS);
      seen.shown.clear();
      const keysBefore = await page.evaluate(() => window.__bench.keys.length);
      await page.keyboard.type(query, { delay: TYPING_DELAY_MS });
      await waitFor("shown:" + query);
      await page.waitForTimeout(SETTLE_MS);
      const state = await page.evaluate(
        ({ from, query }) => {
          const bench = window.__bench;
          const keys = bench.keys.slice(from).filter((k) => k.key.length === 1);
          const shown = bench.shown.filter((s) => s.query === query).pop();
          return { keys, shown };
        },
        { from: keysBefore, query },
      );
      if (typingFrom === null) typingFrom = state.keys[0].at;
      const paths = (await page.evaluate(resultPaths)).map(normalise);
      const rank = paths.findIndex((p) => want.includes(p)) + 1;
      const last = state.keys[state.keys.length - 1];
      result.queries.push({
        query,
        rank: rank || null,
        listed: paths.length,
        toResults: state.shown.painted - last.at,
        keyPaints: state.keys.map((k) => k.painted - k.at),
      });
      if (i + 1 === Math.min(HEAP_AFTER, queries.length)) {
        // The forced collection is the bench's own task: no long task of the page.
        const from = await page.evaluate(() => performance.now());
        result.heap = await heap();
        result.collecting = [from, await page.evaluate(() => performance.now())];
      }
    }
    const bench = await page.evaluate(() => ({
      readyAt: window.__bench.readyAt,
      longTasks: window.__bench.longTasks,
      end: performance.now(),
    }));
    result.readyAt = bench.readyAt;
    result.loadedToReady = result.lastByte === null ? null : bench.readyAt - result.lastByte;
    result.firstResultsBytes = firstResultsBytes;
    const tasks = (from, to) => {
      if (bench.longTasks === null) return null;
      const [gcFrom, gcTo] = result.collecting;
      const within = bench.longTasks
        .filter(([start]) => start >= from && start < to && !(start >= gcFrom && start <= gcTo))
        .map(([, d]) => d);
      return { count: within.length, longest: within.length ? Math.max(...within) : 0 };
    };
    result.loadingTasks = tasks(0, bench.readyAt);
    result.typingTasks = tasks(typingFrom, bench.end);
    return result;
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// --- Figures -------------------------------------------------------------------------

function median(values) {
  const v = values.filter((x) => x !== null && x !== undefined && !Number.isNaN(x)).sort((a, b) => a - b);
  if (!v.length) return null;
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}
const ms = (x) => (x === null ? "—" : `${Math.round(x).toLocaleString("en")} ms`);
const mb = (x) => (x === null ? "—" : `${(x / 1e6).toFixed(2)} MB`);
const mib = (x) => (x === null ? "—" : `${(x / 1048576).toFixed(1)} MiB`);

function table(header, rows) {
  const lines = [`| ${header.join(" | ")} |`, `|${header.map(() => "---").join("|")}|`];
  for (const row of rows) lines.push(`| ${row.join(" | ")} |`);
  return lines.join("\n");
}

function summarise(site, info, contenders, runs, queries) {
  const column = (label, figure) => median(runs[label].map(figure));
  const rows = [];
  const row = (name, figure, format) => rows.push([name, ...contenders.map((c) => format(column(c, figure)))]);
  rows.push(["build the index (one run)", ...contenders.map((c) => info[c].build)]);
  rows.push(["index size", ...contenders.map((c) => info[c].size)]);
  row("page opened → search ready", (r) => r.readyAt, ms);
  row("database.js loaded → search ready", (r) => r.loadedToReady, ms);
  row("typed before ready → first results", (r) => r.early.typedToResults, ms);
  row("bytes sent before the first results", (r) => r.firstResultsBytes, mb);
  const after = Math.min(HEAP_AFTER, queries.length);
  row(`JS heap after ${after} queries (page + workers)`, (r) => r.heap.used, mib);
  row(`… and array buffers, external strings`, (r) => r.heap.backing, mib);
  const keyPaints = (r) => r.queries.flatMap((q) => q.keyPaints);
  row("keystroke → next paint, median", (r) => median(keyPaints(r)), ms);
  row("keystroke → next paint, worst", (r) => Math.max(...keyPaints(r)), ms);
  const tasks = (name, pick) =>
    rows.push([
      name,
      ...contenders.map((c) => {
        const all = runs[c].map(pick);
        if (all.some((t) => t === null)) return "—";
        return `${median(all.map((t) => t.count))} (longest ${ms(median(all.map((t) => t.longest)))})`;
      }),
    ]);
  tasks("long tasks while loading", (r) => r.loadingTasks);
  tasks("long tasks while typing", (r) => r.typingTasks);
  row("query → results on screen, median", (r) => median(r.queries.map((q) => q.toResults)), ms);
  const rankOf = (c, i) => median(runs[c].map((r) => r.queries[i].rank));
  const listedOf = (c, i) => median(runs[c].map((r) => r.queries[i].listed));
  const count = (c, test) => queries.filter((_, i) => test(rankOf(c, i))).length;
  rows.push([`wanted page in the top 3 (of ${queries.length})`, ...contenders.map((c) => String(count(c, (r) => r !== null && r <= 3)))]);
  rows.push([`wanted page first (of ${queries.length})`, ...contenders.map((c) => String(count(c, (r) => r === 1)))]);
  const ranks = queries.map((q, i) => [
    `"${q.query}"`,
    ...contenders.map((c) => {
      const r = rankOf(c, i);
      return r === null ? `not in ${listedOf(c, i)} shown` : String(r);
    }),
  ]);
  return `${table([`${site}`, ...contenders], rows)}\n\nRank of the wanted page (${site}):\n\n${table(["query", ...contenders], ranks)}`;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const scratch = path.resolve(options.scratch);
  const allQueries = JSON.parse(fs.readFileSync(path.join(__dirname, "queries.json"), "utf8"));
  for (const site of options.sites) {
    let queries = site === "python" ? allQueries.python : [...allQueries.python, ...allQueries[site]];
    if (options.quick) queries = queries.slice(0, 3);
    const info = {};
    const endpoints = {};
    const runs = {};
    for (const label of options.contenders) {
      const root = path.join(scratch, "roots", site, label);
      info[label] = JSON.parse(fs.readFileSync(path.join(root, "bench-info.json"), "utf8"));
      endpoints[label] = await serve(fs.realpathSync(root));
      endpoints[label].warm("database.js");
      runs[label] = [];
    }
    console.log(`== ${site}: ${info[options.contenders[0]].pages} pages, ${queries.length} queries, ${options.rounds} round(s)`);
    for (let round = 1; round <= options.rounds; round++) {
      for (const label of options.contenders) {
        const r = await measure(endpoints[label], queries);
        r.early = await measure(endpoints[label], queries, true);
        runs[label].push(r);
        const paints = r.queries.flatMap((q) => q.keyPaints);
        const marks = r.marks.map(([name, at]) => `${name} ${Math.round(at)}`).join(", ");
        console.log(
          `   round ${round} ${label}: ready ${ms(r.readyAt)} (last byte of database.js ${ms(r.lastByte)}` +
            `${marks ? "; " + marks : ""}), typed before ready → results ${ms(r.early.typedToResults)}, ` +
            `${mb(r.firstResultsBytes)} before results, ` +
            `heap ${mib(r.heap.used)} + ${mib(r.heap.backing)} (${r.heap.workers} worker(s)), ` +
            `key paint median ${ms(median(paints))} worst ${ms(Math.max(...paints))}, ` +
            `ranks ${r.queries.map((q) => q.rank ?? "-").join(" ")}`,
        );
      }
    }
    for (const endpoint of Object.values(endpoints)) endpoint.server.close();
    console.log("\n" + summarise(site, info, options.contenders, runs, queries) + "\n");
  }
}

main().catch((error) => {
  console.error(`bench/search: ${error.stack || error}`);
  process.exit(1);
});
