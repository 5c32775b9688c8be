// The example search page in Debian's chromium, served from 127.0.0.1 and
// opened from file://. The example site must have been indexed first
// (examples/database.js); the stage does that. A site of awkward pages is
// indexed here with $ZANTHOR_PROGRAM (build/dev/zanthor by default). A
// screenshot of the page goes to $ZANTHOR_BROWSER_OUT (build/browser).
"use strict";

const { test, describe, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { pathToFileURL } = require("node:url");
const { chromium } = require("playwright-core");

const repoRoot = path.resolve(__dirname, "..", "..");
const examples = path.join(repoRoot, "examples");
const outDir = path.resolve(repoRoot, process.env.ZANTHOR_BROWSER_OUT || "build/browser");
const chromiumPath = process.env.ZANTHOR_CHROMIUM || "/usr/bin/chromium";
const program = path.resolve(repoRoot, process.env.ZANTHOR_PROGRAM || "build/dev/zanthor");

const types = {
  ".htm": "text/html; charset=utf-8",
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
};

// A static server for the files under `root`, on a free port of 127.0.0.1.
// While `gate` is set, requests for database.js wait for it. While `split`
// is set ({ file, at, gate }), the file `file` is sent up to byte `at`,
// and the rest once `gate` is settled.
function serve(root) {
  const served = { gate: null, split: null };
  const server = http.createServer(async (request, response) => {
    if (served.gate && request.url.includes("database.js")) await served.gate;
    let file;
    try {
      const name = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
      file = path.resolve(root, "." + name);
    } catch {
      file = null;
    }
    if (file === null || !file.startsWith(root + path.sep) || !fs.statSync(file, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found");
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file).toLowerCase()] || "application/octet-stream" });
    const split = served.split;
    if (split && split.file === file) {
      const data = fs.readFileSync(file);
      response.write(data.subarray(0, split.at));
      await split.gate;
      response.end(data.subarray(split.at));
      return;
    }
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve(Object.assign(served, { server, url: `http://127.0.0.1:${server.address().port}` })));
  });
}

let browser;
let site;

// `text` in windows-1251, whose letters here are the Cyrillic ones (and
// ASCII).
function cp1251(text) {
  return Buffer.from(Array.from(text, (c) => {
    const code = c.charCodeAt(0);
    if (code < 0x80) return code;
    if (code >= 0x410 && code <= 0x44f) return code - 0x410 + 0xc0;
    if (code === 0x401 || code === 0x451) return code === 0x401 ? 0xa8 : 0xb8;
    throw new Error(`no windows-1251 byte for ${c}`);
  }));
}

// A fresh page that lets no request leave this machine and notes every
// script error.
async function openPage() {
  const context = await browser.newContext({ viewport: { width: 900, height: 600 } });
  context.setDefaultTimeout(10000);
  const page = await context.newPage();
  page.errors = [];
  page.strayRequests = [];
  page.on("pageerror", (error) => page.errors.push(String(error)));
  await page.route("**/*", (route) => {
    const url = new URL(route.request().url());
    if (url.protocol === "file:" || (url.protocol === "http:" && url.hostname === "127.0.0.1")) return route.continue();
    page.strayRequests.push(url.href);
    return route.abort();
  });
  return page;
}

async function closePage(page) {
  assert.deepEqual(page.errors, [], "script errors on the page");
  assert.deepEqual(page.strayRequests, [], "requests that left the machine");
  await page.context().close();
}

function status(page) {
  return page.locator("#search-status").textContent();
}

// Each result as [path shown, href].
function resultLinks(page) {
  return page.$$eval(".search-link", (links) => links.map((a) => [a.querySelector(".search-path").textContent, a.getAttribute("href")]));
}

function headings(page) {
  return page.$$eval(".search-link .search-title", (titles) => titles.map((t) => t.textContent));
}

// Waits until the results of `query` are on the page, answered from the
// whole index. A query typed while the index is read is answered first from
// the pages read so far, with a note in the status; the page turns "ready"
// only after answering it from all of them.
function resultsOf(page, query) {
  return page.waitForFunction(
    (q) =>
      document.getElementById("site-search").dataset.state === "ready" &&
      document.querySelector("ol.search-results").dataset.query === q,
    query,
  );
}

function ready(page) {
  return page.waitForFunction(() => document.getElementById("site-search").dataset.state === "ready");
}

// Opens the search page at `url` with `query`, checks that the results are
// the links of `listed` (pairs of anything and the link), and clicks each:
// it must open the page titled title(its place in `listed`), and Back must
// bring the results again.
async function expectEachLinkOpens(page, url, query, listed, title) {
  await page.goto(`${url}?q=${query}`);
  await resultsOf(page, query);
  const shown = await resultLinks(page);
  assert.deepEqual(shown.map(([text]) => text).sort(), listed.map(([, link]) => link).sort());
  for (let i = 0; i < shown.length; i++) {
    const [text] = shown[i];
    const index = listed.findIndex(([, link]) => link === text);
    await Promise.all([page.waitForEvent("load"), page.locator(".search-link").nth(i).click()]);
    assert.equal(await page.title(), title(index), `${text} opened ${page.url()}`);
    await page.goBack();
    await page.waitForFunction((n) => document.querySelectorAll(".search-link").length === n, listed.length);
  }
}

// From file://, the index is built on the page in slices: this holds it
// with `pages` pages read until the test sets window.holdBuild = false.
function holdBuild(page, pages) {
  return page.addInitScript((pages) => {
    let engine;
    window.holdBuild = true;
    Object.defineProperty(window, "ZanthorSearch", {
      configurable: true,
      get: () => engine,
      set: (value) => {
        const createIndex = value.createIndex;
        value.createIndex = function () {
          const index = createIndex.apply(this, arguments);
          const build = index.build;
          index.build = function (deadline) {
            if (!window.holdBuild) return build.call(this, deadline);
            if (this.pageCount() < pages) build.call(this, -Infinity);
            return false;
          };
          return index;
        };
        engine = value;
      },
    });
  }, pages);
}

// How the status line is read aloud: "polite", or "off" (not at all), as
// the browser's accessibility tree has it.
async function statusLive(page) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  await cdp.detach();
  const node = nodes.find((n) => n.role && n.role.value === "status");
  const live = node.properties.find((p) => p.name === "live");
  return live ? live.value.value : "off";
}

function marks(page) {
  return page.$$eval(".search-result mark", (marks) => marks.map((m) => m.textContent));
}

function focused(page) {
  return page.evaluate(() => {
    const e = document.activeElement;
    return e.id === "search-box" ? "box" : e.classList.contains("search-link") ? e.querySelector(".search-path").textContent : e.tagName;
  });
}

before(async () => {
  assert.ok(fs.existsSync(path.join(examples, "database.js")),
    "examples/database.js is missing: index the example site first (scripts/build-example.sh)");
  site = await serve(examples);
  browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (site) site.server.close();
});

describe("the example search page", () => {
  test("answers as the user types, with titles, paths and the words marked", async () => {
    const page = await openPage();
    await page.goto(`${site.url}/search.html`);
    assert.equal(await focused(page), "box");
    await ready(page);
    assert.equal(await status(page), "Search 6 pages of this site.");

    await page.keyboard.type("RUSS");
    await resultsOf(page, "RUSS");
    assert.equal(await status(page), "3 pages found.");
    assert.deepEqual(await resultLinks(page), [
      ["site/orchard/apples.htm", "site/orchard/apples.htm"],
      ["site/orchard/pears.htm", "site/orchard/pears.htm"],
      ["site/index.htm", "site/index.htm"],
    ]);
    assert.deepEqual(await headings(page), ["Apples - Quince Hill Orchard", "Pears - Quince Hill Orchard", "Quince Hill Orchard"]);
    // Only what was typed of a longer word is marked.
    assert.deepEqual([...new Set(await marks(page))], ["Russ", "russ"]);

    await page.keyboard.type("et bramley");
    await resultsOf(page, "RUSSet bramley");
    assert.equal(await status(page), "1 page found.");
    assert.deepEqual(await resultLinks(page), [["site/orchard/apples.htm", "site/orchard/apples.htm"]]);

    await page.keyboard.type(" zebra");
    await resultsOf(page, "RUSSet bramley zebra");
    assert.equal(await status(page), "No results for \u201cRUSSet bramley zebra\u201d.");
    assert.deepEqual(await resultLinks(page), []);

    // Back to one word: the results come back as the text shrinks.
    for (let i = 0; i < " bramley zebra".length; i++) await page.keyboard.press("Backspace");
    await resultsOf(page, "RUSSet");
    assert.deepEqual([...new Set(await marks(page))], ["Russet", "russet"]);
    assert.match(await page.locator(".search-result").first().locator(".search-text").first().textContent(), /Egremont Russet/);
    await closePage(page);
  });

  test("says plainly when nothing matches, and starts over on Escape", async () => {
    const page = await openPage();
    await page.goto(`${site.url}/search.html`);
    await page.keyboard.type("zebra");
    await resultsOf(page, "zebra");
    assert.equal(await status(page), "No results for \u201czebra\u201d.");
    assert.equal(await page.locator(".search-result").count(), 0);
    await ready(page);
    await page.keyboard.press("Escape");
    assert.equal(await page.inputValue("#search-box"), "");
    // The box empties at once; the list and the status follow after the
    // next paint.
    await page.waitForFunction(() => !document.querySelector("ol.search-results").hasAttribute("data-query"));
    assert.equal(await status(page), "Search 6 pages of this site.");
    await closePage(page);
  });

  const awkward = [
    // query, the page found, what is marked
    ['"Old Quince"', "site/index.htm", ["Old", "Quince"]],
    ["C:\\Sites\\QuinceHill", "site/about/this-site.htm", ["C", "Sites", "QuinceHill"]],
    ["<em>", "site/about/this-site.htm", ["em", "em"]],
    ["CAFE", "site/visit.html", ["café", "café"]],
  ];
  for (const [query, link, marked] of awkward) {
    test(`finds ${query} and shows it as text, also after a reload`, async () => {
      const page = await openPage();
      await page.goto(`${site.url}/search.html`);
      await page.fill("#search-box", query);
      for (let pass = 0; pass < 2; pass++) {
        await resultsOf(page, query);
        assert.equal(await status(page), "1 page found.");
        assert.deepEqual(await resultLinks(page), [[link, link]]);
        assert.deepEqual(await marks(page), marked);
        // Text of the index never becomes markup.
        assert.equal(await page.locator(".search-results em, .search-results img, .search-results script").count(), 0);
        // The query is kept in the address.
        await page.reload();
        assert.equal(await page.inputValue("#search-box"), query);
      }
      await closePage(page);
    });
  }

  test("works from the keyboard alone", async () => {
    const page = await openPage();
    await page.goto(`${site.url}/search.html`);
    await page.keyboard.type("jelly");
    await resultsOf(page, "jelly");
    assert.equal(await page.locator(".search-link").count(), 2);

    const steps = [
      ["ArrowDown", "site/kitchen/quince-jelly.htm"],
      ["ArrowDown", "site/orchard/apples.htm"],
      ["ArrowDown", "site/orchard/apples.htm"],
      ["ArrowUp", "site/kitchen/quince-jelly.htm"],
      ["ArrowUp", "box"],
      ["Tab", "site/kitchen/quince-jelly.htm"],
      ["Tab", "site/orchard/apples.htm"],
      ["Escape", "box"],
    ];
    for (const [key, expected] of steps) {
      await page.keyboard.press(key);
      assert.equal(await focused(page), expected, `after ${key}`);
    }

    // Enter on a link follows it; Back returns to the same results.
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await Promise.all([page.waitForURL(`${site.url}/site/orchard/apples.htm`), page.keyboard.press("Enter")]);
    await page.goBack();
    await resultsOf(page, "jelly");
    assert.equal(await page.inputValue("#search-box"), "jelly");

    // Enter in the box opens the first result.
    await page.focus("#search-box");
    await Promise.all([page.waitForURL(`${site.url}/site/kitchen/quince-jelly.htm`), page.keyboard.press("Enter")]);
    assert.equal(await page.title(), "Quince jelly - Quince Hill Orchard");

    // "/" brings the focus back to the box from anywhere on the page.
    await page.goBack();
    await resultsOf(page, "jelly");
    await page.locator("h1").click();
    await page.keyboard.press("/");
    assert.equal(await focused(page), "box");
    await closePage(page);
  });

  test("shows where the focus is in the box also in forced colours (high contrast)", async () => {
    const page = await openPage();
    await page.emulateMedia({ forcedColors: "active" });
    await page.goto(`${site.url}/search.html`);
    await page.addStyleTag({ content: "#search-box { caret-color: transparent }" });
    const box = await page.locator("#search-box").boundingBox();
    // A strip just above the box, where its focus ring is drawn.
    const strip = { x: box.x, y: box.y - 5, width: box.width, height: 4 };
    await page.evaluate(() => document.activeElement.blur());
    const unfocused = await page.screenshot({ clip: strip });
    await page.focus("#search-box");
    assert.ok(!unfocused.equals(await page.screenshot({ clip: strip })), "the focused box looks the same");
    await closePage(page);
  });

  test("over http, loads and searches the index in a worker, never on the page", async () => {
    const page = await openPage();
    const workers = [];
    page.on("worker", (worker) => workers.push(worker.url()));
    await page.goto(`${site.url}/search.html?q=doyenne`);
    await resultsOf(page, "doyenne");
    await ready(page);
    assert.deepEqual(workers, [`${site.url}/search-worker.js`]);
    assert.deepEqual(await resultLinks(page), [["site/orchard/pears.htm", "site/orchard/pears.htm"]]);
    // The page itself never ran database.js nor holds an index.
    assert.deepEqual(await page.evaluate(() => [typeof KeyString, typeof ZanthorSearch, typeof SearchDatabase,
      document.querySelectorAll("script[src*='database']").length]), ["undefined", "undefined", "undefined", 0]);
    await closePage(page);
  });

  test("works opened from file://, with no worker", async () => {
    const page = await openPage();
    const workers = [];
    page.on("worker", (worker) => workers.push(worker.url()));
    await page.goto(`${pathToFileURL(path.join(examples, "search.html")).href}`);
    await page.keyboard.type("Doyenné");
    await resultsOf(page, "Doyenné");
    assert.deepEqual(await marks(page), ["Doyenné"]);
    assert.deepEqual(workers, []);
    await ready(page);
    await Promise.all([page.waitForURL(/\/examples\/site\/orchard\/pears\.htm$/), page.keyboard.press("Enter")]);
    assert.equal(await page.title(), "Pears - Quince Hill Orchard");
    await closePage(page);
  });

  test("takes a screenshot", async () => {
    const page = await openPage();
    await page.goto(`${site.url}/search.html`);
    await page.keyboard.type("russet");
    await resultsOf(page, "russet");
    await ready(page);
    fs.mkdirSync(outDir, { recursive: true });
    const file = path.join(outDir, "search.png");
    await page.screenshot({ path: file, fullPage: true });
    assert.ok(fs.statSync(file).size > 10000);
    await closePage(page);
  });
});

describe("a site made for the edge cases", () => {
  // File names that Linux allows and a link must carry through to the page:
  // the program writes " and \ as %22 and %5C, the page keeps the rest
  // from being read as parts of a URL or as markup.
  const pages = [
    ["say \"hi\".htm", "say %22hi%22.htm"],
    ["back\\slash.htm", "back%5Cslash.htm"],
    ["javascript:void(0).htm", "javascript:void(0).htm"],
    // A browser strips spaces from the start of a link.
    [" javascript:alert(1).htm", " javascript:alert(1).htm"],
    ["a#1.htm", "a#1.htm"],
    ["what?.htm", "what?.htm"],
    ["<b>.htm", "<b>.htm"],
  ];
  // Names with "%" of their own, which the program writes as it is: the
  // page must not read it as the start of an escape (a name "x%22y.htm"
  // would be written as x"y.htm is, and so cannot be told from it).
  const percentPages = [
    ["%41.htm", "%41.htm"],
    ["a%20b.htm", "a%20b.htm"],
    ["100%.htm", "100%.htm"],
    ["%.htm", "%.htm"],
    ["per%cent%zz.htm", "per%cent%zz.htm"],
    ["a%2Fb.htm", "a%2Fb.htm"],
    ["low%5c.htm", "low%5c.htm"],
    ["%00.htm", "%00.htm"],
    ["tab\tname%.htm", "tab%09name%.htm"],
  ];
  // Pages enough for three lists of ten, in a folder of their own.
  const cairns = Array.from({ length: 30 }, (_, n) => `cairn${String(n + 1).padStart(2, "0")}.htm`);
  const rankedPages = {
    "otters.htm": "<title>Otters of the river</title><p>Otters swim at dusk.</p>",
    "notes.htm": "<title>Field notes</title><p>Once we saw otters near the weir.</p>",
    "eric.htm": "<title>\u00c9ric F\u00fcrstenau</title><p>He planted the old</p><p><b>quince</b> tree.</p>",
    "vigil.htm": "<title>Night</title><p>A vigil by the river.</p>",
    "untitled.htm": `<p>${"An untitled page about badgers, with a long first paragraph. ".repeat(5)}</p>`,
    "hostile.htm": "<title>Badgers &lt;b&gt;bold&lt;/b&gt; &amp;amp;</title><p>text</p>",
    // Right to left, with neutral characters at the ends, in a file whose
    // name is too (its path still reads left to right).
    "\u062f\u0644\u064a\u0644.htm": "<title>\u062f\u0644\u064a\u0644 (\u0627\u0644\u0646\u0633\u062e\u0629 2)</title>" +
      "<p>\u0645\u0631\u062d\u0628\u0627 \u0628\u0643\u0645 (\u0627\u0644\u0641\u0635\u0644 3).</p>",
  };
  let root;
  let server;

  before(async () => {
    root = fs.mkdtempSync(path.join(os.tmpdir(), "zanthor-browser-"));
    // The search page's files, all named search*.
    const pageFiles = fs.readdirSync(examples).filter((name) => name.startsWith("search"));
    for (const name of pageFiles) fs.copyFileSync(path.join(examples, name), path.join(root, name));
    // Beside the search page, so that each link begins with the name.
    pages.forEach(([name], i) => {
      fs.writeFileSync(path.join(root, name), `<title>Page ${i}</title><p>a marker of page ${i}</p>`);
    });
    percentPages.forEach(([name], i) => {
      fs.writeFileSync(path.join(root, name), `<title>Percent ${i}</title><p>a percent sign on page ${i}</p>`);
    });
    // A text far longer than a result shows, with its one hit near the end,
    // and a page with more matching texts than a result lists.
    const filler = "lorem ipsum dolor sit amet ".repeat(30);
    fs.writeFileSync(path.join(root, "long.htm"), `<p>${filler}the needle here ${filler}</p>`);
    fs.writeFileSync(path.join(root, "many.htm"), "<title>Many</title>" + [1, 2, 3, 4, 5].map((n) => `<p>pebble number ${n}</p>`).join(""));
    fs.mkdirSync(path.join(root, "unindexed"));
    for (const name of pageFiles) fs.copyFileSync(path.join(examples, name), path.join(root, "unindexed", name));
    // A page that only shows the box, and pages for the ranking and reading
    // of queries.
    fs.writeFileSync(path.join(root, "lazy.html"),
      '<title>Lazy</title><p>Some text.</p><div id="site-search"></div><script src="search.js"></script>');
    // A site of light text on a dark ground, with the page's stylesheet.
    fs.writeFileSync(path.join(root, "dark.html"), '<title>Dark</title><link rel="stylesheet" href="search.css">' +
      '<style>body { background: #111; color: #eee }</style><div id="site-search"></div><script src="search.js"></script>');
    fs.writeFileSync(path.join(root, "two-lines.html"),
      '<title>Two lines</title><script src="database.js"></script><script src="search.js"></script>');
    for (const [name, content] of Object.entries(rankedPages)) fs.writeFileSync(path.join(root, name), content);
    for (let n = 1; n <= 12; n++) fs.writeFileSync(path.join(root, `heap${n}.htm`), `<title>Heap ${n}</title><p>a stone heap</p>`);
    // Words far wider than a phone's screen, in the title and the text.
    const wide = "sprawl".repeat(30);
    fs.writeFileSync(path.join(root, "wide.htm"),
      `<title>${wide}</title><p>a ${wide} and https://example.org/${wide}/${wide}</p>`);
    // The program with its template, as the build lays them out.
    fs.mkdirSync(path.join(root, "bin"));
    fs.copyFileSync(program, path.join(root, "bin", "zanthor"));
    fs.chmodSync(path.join(root, "bin", "zanthor"), 0o755);
    fs.copyFileSync(path.join(repoRoot, "template", "_database.js"), path.join(root, "bin", "_database.js"));
    execFileSync(path.join(root, "bin", "zanthor"), [...pages.map(([name]) => name), "long.htm", "many.htm",
      ...Object.keys(rankedPages), ...Array.from({ length: 12 }, (_, n) => `heap${n + 1}.htm`), "wide.htm",
      ...percentPages.map(([name]) => name)],
      { cwd: root, stdio: "pipe" });
    // A page indexed by an absolute path that begins with "//".
    fs.mkdirSync(path.join(root, "absolute"));
    for (const name of pageFiles) fs.copyFileSync(path.join(examples, name), path.join(root, "absolute", name));
    fs.writeFileSync(path.join(root, "absolute", "far.htm"), "<title>Far</title><p>a distant page</p>");
    execFileSync(path.join(root, "bin", "zanthor"), ["/" + path.join(root, "absolute", "far.htm")],
      { cwd: path.join(root, "absolute"), stdio: "pipe" });
    fs.mkdirSync(path.join(root, "more"));
    for (const name of pageFiles) fs.copyFileSync(path.join(examples, name), path.join(root, "more", name));
    fs.writeFileSync(path.join(root, "more", "index.html"),
      '<title>More</title><div id="site-search"></div><script src="search.js"></script>');
    cairns.forEach((name, n) => {
      fs.writeFileSync(path.join(root, "more", name), `<title>Cairn ${n + 1}</title><p>a cairn of stones</p>`);
    });
    execFileSync(path.join(root, "bin", "zanthor"), cairns, { cwd: path.join(root, "more"), stdio: "pipe" });
    // The same index in forms the worker cannot take as they arrive: the
    // engine after the entries (as an older template has it), and entries
    // out of the indexer's order; each beside a copy of the search page.
    const text = fs.readFileSync(path.join(root, "database.js"), "latin1");
    const declarations = /var KeyString = \[\];\r?\nvar KeyLink = \[\];\r?\n/;
    const entries = text.match(/^Key(String|Link)\[[^\n]*\n/gm).join("");
    const [head, tail] = text.replace(declarations, "").split(entries);
    const otherForms = {
      "engine-after": "var KeyString = [];\nvar KeyLink = [];\n" + entries + head + tail,
      "out-of-order": text.replace(/^(KeyString\[0\][^\n]*\n)(KeyLink\[0\][^\n]*\n)/m, "$2$1"),
    };
    // The same index cut short: at the start of the first line of eric.htm
    // (after otters.htm and notes.htm), inside that line's text, and in the
    // code after the entries.
    const ericLine = text.indexOf(`KeyString[${/^KeyLink\[([0-9]+)\]= "eric\.htm";/m.exec(text)[1]}]`);
    Object.assign(otherForms, {
      "cut-at-line": text.slice(0, ericLine),
      "cut-in-text": text.slice(0, ericLine + 20),
      "cut-in-code": text.slice(0, text.length - 300),
    });
    for (const [folder, content] of Object.entries(otherForms)) {
      assert.notEqual(content, text, folder);
      fs.mkdirSync(path.join(root, folder));
      for (const name of pageFiles) fs.copyFileSync(path.join(examples, name), path.join(root, folder, name));
      fs.writeFileSync(path.join(root, folder, "database.js"), content, "latin1");
    }
    // A site written in windows-1251, its search page naming that charset:
    // its index as the program writes it, and out of order.
    fs.mkdirSync(path.join(root, "cp1251"));
    for (const name of pageFiles) fs.copyFileSync(path.join(examples, name), path.join(root, "cp1251", name));
    fs.writeFileSync(path.join(root, "cp1251", "index.html"), cp1251('<meta charset="windows-1251"><title>\u041f\u043e\u0438\u0441\u043a</title>' +
      '<div id="site-search"></div><script src="search.js" data-charset="windows-1251"></script>'));
    fs.writeFileSync(path.join(root, "cp1251", "again.htm"), cp1251("<title>\u0415\u0449\u0451 \u0440\u0430\u0437</title><p>\u0423\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430 \u043f\u0430\u043a\u0435\u0442\u043e\u0432</p>"));
    execFileSync(path.join(root, "bin", "zanthor"), ["again.htm"], { cwd: path.join(root, "cp1251"), stdio: "pipe" });
    fs.mkdirSync(path.join(root, "cp1251-other"));
    for (const name of [...pageFiles, "index.html", "again.htm"]) {
      fs.copyFileSync(path.join(root, "cp1251", name), path.join(root, "cp1251-other", name));
    }
    const legacy = fs.readFileSync(path.join(root, "cp1251", "database.js"), "latin1");
    const reordered = legacy.replace(/^(KeyString\[0\][^\n]*\n)(KeyLink\[0\][^\n]*\n)/m, "$2$1");
    assert.notEqual(reordered, legacy);
    fs.writeFileSync(path.join(root, "cp1251-other", "database.js"), reordered, "latin1");
    server = await serve(root);
  });

  after(() => {
    if (server) server.server.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  for (const how of ["http", "file"]) {
    test(`over ${how}, every result link opens its page`, async () => {
      const page = await openPage();
      const at = how === "http" ? `${server.url}/search.html` : pathToFileURL(path.join(root, "search.html")).href;
      await expectEachLinkOpens(page, at, "marker", pages, (index) => `Page ${index}`);
      await closePage(page);
    });
  }

  test("from file://, a link the program wrote from an absolute path given with two slashes opens its page", async () => {
    const page = await openPage();
    const far = "/" + path.join(root, "absolute", "far.htm");
    await expectEachLinkOpens(page, pathToFileURL(path.join(root, "absolute", "search.html")).href, "distant",
      [[null, far]], () => "Far");
    await closePage(page);
  });

  test("shows a long text around its hit, and joins neighbouring texts", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/search.html?q=needle`);
    await resultsOf(page, "needle");
    const shown = await page.locator(".search-text").textContent();
    assert.match(shown, /^\u2026.*the needle here.*\u2026$/);
    assert.ok(shown.length <= 242, `${shown.length} characters shown`);
    assert.deepEqual(await marks(page), ["needle"]);

    // Neighbouring texts of a page are shown joined, each once.
    await page.fill("#search-box", "pebble");
    await resultsOf(page, "pebble");
    assert.deepEqual(await page.$$eval(".search-texts li", (items) => items.map((li) => li.textContent)), [
      "pebble number 1 pebble number 2 pebble number 3 pebble number 4 pebble number 5",
    ]);
    assert.equal((await marks(page)).length, 5);
    await closePage(page);
  });

  test("says so when there is no index", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/unindexed/search.html`);
    await page.waitForFunction(() => /database\.js is missing/.test(document.getElementById("search-status").textContent));
    assert.ok(await page.locator("#search-box").isDisabled());
    assert.equal(await page.getAttribute("#site-search", "data-state"), "idle");
    // The page itself may log the failed request; no script error, though.
    page.errors = page.errors.filter((e) => !/database\.js/.test(e));
    await closePage(page);
  });

  test("loads nothing until the box is first used", async () => {
    const page = await openPage();
    const asked = [];
    page.on("request", (request) => asked.push(new URL(request.url()).pathname));
    await page.goto(`${server.url}/lazy.html`);
    await page.waitForTimeout(300);
    assert.equal(await page.getAttribute("#site-search", "data-state"), "idle");
    assert.deepEqual(asked.filter((p) => /database|worker/.test(p)), []);
    await page.focus("#search-box");
    await ready(page);
    assert.deepEqual(asked.filter((p) => /database|worker/.test(p)), ["/search-worker.js", "/database.js"]);
    await closePage(page);
  });

  test("keeps what is typed before the index is ready, and answers it", async () => {
    const page = await openPage();
    let release;
    server.gate = new Promise((resolve) => { release = resolve; });
    await page.goto(`${server.url}/lazy.html`);
    await page.focus("#search-box");
    await page.keyboard.type("otters");
    await page.waitForTimeout(200);
    assert.equal(await page.getAttribute("#site-search", "data-state"), "loading");
    assert.equal(await page.locator(".search-result").count(), 0);
    release();
    server.gate = null;
    await resultsOf(page, "otters");
    await ready(page);
    assert.deepEqual((await resultLinks(page)).map(([shown]) => shown), ["otters.htm", "notes.htm"]);
    await closePage(page);
  });

  test("still works with database.js loaded by the page itself", async () => {
    const page = await openPage();
    const workers = [];
    page.on("worker", (worker) => workers.push(worker.url()));
    await page.goto(`${server.url}/two-lines.html?q=otters`);
    await resultsOf(page, "otters");
    await ready(page);
    assert.deepEqual((await resultLinks(page)).map(([shown]) => shown), ["otters.htm", "notes.htm"]);
    assert.deepEqual(workers, []);
    await closePage(page);
  });

  // A legacy charset named by the page holds whichever way database.js is
  // read: by the worker as it arrives, or run whole (by the worker when it
  // is not in the indexer's form, or from disk).
  for (const [how, folder] of [["http", "cp1251"], ["http", "cp1251-other"], ["file", "cp1251"], ["file", "cp1251-other"]]) {
    test(`over ${how}, reads ${folder === "cp1251" ? "a" : "an out-of-order"} database.js in the charset the page names`, async () => {
      const page = await openPage();
      const at = how === "http" ? `${server.url}/${folder}/index.html` : pathToFileURL(path.join(root, folder, "index.html")).href;
      // "ещё" typed as "еще", as most do.
      await page.goto(`${at}?q=${encodeURIComponent("\u0435\u0449\u0435")}`);
      await resultsOf(page, "\u0435\u0449\u0435");
      assert.deepEqual(await headings(page), ["\u0415\u0449\u0451 \u0440\u0430\u0437"]);
      await closePage(page);
    });
  }

  for (const folder of ["engine-after", "out-of-order"]) {
    test(`over http, searches a database.js with its ${folder === "engine-after" ? "engine after its entries" : "entries out of order"} alike`, async () => {
      const page = await openPage();
      const workers = [];
      page.on("worker", (worker) => workers.push(new URL(worker.url()).pathname));
      await page.goto(`${server.url}/${folder}/search.html?q=otters`);
      await resultsOf(page, "otters");
      await ready(page);
      assert.deepEqual((await resultLinks(page)).map(([shown]) => shown), ["otters.htm", "notes.htm"]);
      assert.deepEqual(workers, [`/${folder}/search-worker.js`]);
      await closePage(page);
    });
  }

  const cutShort = [
    // folder, how, the status line once ready (the pages read before the cut are searched)
    ["cut-at-line", "http", "2 pages found. The search index database.js is incomplete (cut short): some pages cannot be found."],
    ["cut-at-line", "file", "2 pages found. The search index database.js is incomplete (cut short): some pages cannot be found."],
    ["cut-in-text", "http", "2 pages found. The search index database.js is incomplete (cut short): some pages cannot be found."],
  ];
  for (const [folder, how, said] of cutShort) {
    test(`over ${how}, searches a database.js ${folder} for the pages it holds, and says it is incomplete`, async () => {
      const page = await openPage();
      const at = how === "http" ? `${server.url}/${folder}/search.html` : pathToFileURL(path.join(root, folder, "search.html")).href;
      await page.goto(`${at}?q=otters`);
      await resultsOf(page, "otters");
      assert.deepEqual((await resultLinks(page)).map(([shown]) => shown), ["otters.htm", "notes.htm"]);
      assert.equal(await status(page), said);
      // And so it says with the box empty.
      await page.fill("#search-box", "");
      await page.waitForFunction(() => /^Search [0-9]+ pages of this site\. The search index database\.js is incomplete/
        .test(document.getElementById("search-status").textContent));
      await closePage(page);
    });
  }

  const cutFailures = [
    // folder, how, the start of the status line; how often database.js is asked for
    // From disk a text cut short is no script that runs.
    ["cut-in-text", "file", "The search index database.js is missing or did not load", 0],
    // Over http, database.js is read once: the page does not load it again
    // when the worker could read it but not run it.
    ["cut-in-code", "http", "The search index database.js did not load: it is damaged or incomplete", 1],
  ];
  for (const [folder, how, said, requests] of cutFailures) {
    test(`over ${how}, says plainly that a database.js ${folder} cannot be searched`, async () => {
      const page = await openPage();
      const asked = [];
      page.on("request", (request) => { if (/database\.js$/.test(request.url()) && how === "http") asked.push(request.url()); });
      const at = how === "http" ? `${server.url}/${folder}/search.html` : pathToFileURL(path.join(root, folder, "search.html")).href;
      await page.goto(`${at}?q=otters`);
      await page.waitForFunction(() => document.getElementById("search-status").classList.contains("search-problem"));
      assert.ok((await status(page)).startsWith(said), await status(page));
      assert.ok(await page.locator("#search-box").isDisabled());
      assert.equal(await page.locator(".search-result").count(), 0);
      assert.equal(asked.length, requests);
      // The broken script's own error, on the page that ran it.
      page.errors = page.errors.filter((e) => !/SyntaxError/.test(e));
      await closePage(page);
    });
  }

  const queries = [
    // query, the pages in order, the status line
    // Rank: the word in the title first.
    ["otters", ["otters.htm", "notes.htm"], "2 pages found."],
    // Words anywhere on the page, title and text alike.
    ["river otters dusk", ["otters.htm"], "1 page found."],
    ["ERIC furstenau", ["eric.htm"], "1 page found."],
    ['"old quince"', ["eric.htm"], "1 page found."],
    ['"quince old"', [], "No results for \u201c\"quince old\"\u201d."],
    ["furst", ["eric.htm"], "1 page found."],
    ["gil ", [], "No results for \u201cgil\u201d."],
    ["fursteanu", ["eric.htm"], "1 page found. Nothing has \u201cfursteanu\u201d, so \u201cfurstenau\u201d is shown."],
  ];
  for (const [query, order, said] of queries) {
    test(`reads ${JSON.stringify(query)}`, async () => {
      const page = await openPage();
      await page.goto(`${server.url}/lazy.html?q=${encodeURIComponent(query)}`);
      await ready(page);
      await resultsOf(page, query);
      assert.deepEqual((await resultLinks(page)).map(([shown]) => shown), order);
      assert.equal(await status(page), said);
      await closePage(page);
    });
  }

  test("heads each result with its title, or its file name when it has none, as text", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/lazy.html?q=badgers`);
    await ready(page);
    await resultsOf(page, "badgers");
    const shown = await page.$$eval(".search-link", (links) => links.map((a) =>
      [a.querySelector(".search-path").textContent, a.querySelector(".search-title").textContent]));
    assert.deepEqual(shown.sort(), [
      ["hostile.htm", "Badgers <b>bold</b> &amp;"],
      ["untitled.htm", "untitled.htm"],
    ]);
    assert.equal(await page.locator("#site-search b").count(), 0);
    await closePage(page);
  });

  test("on a narrow screen, wraps long words rather than widen the page", async () => {
    const page = await openPage();
    await page.setViewportSize({ width: 320, height: 600 });
    await page.goto(`${server.url}/search.html?q=sprawl`);
    await resultsOf(page, "sprawl");
    assert.ok(await page.locator(".search-link[href='wide.htm']").isVisible());
    assert.deepEqual(await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]), [320, 320]);
    await closePage(page);
  });

  test("without its stylesheet, shows a result's title and path apart", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/lazy.html?q=otters`);
    await resultsOf(page, "otters");
    assert.equal(await page.locator(".search-link").first().innerText(), "Otters of the river otters.htm");
    await closePage(page);
  });

  test("reads aloud the answer, not each step of reading the index", async () => {
    const page = await openPage();
    // Held with the first pages read, none of which holds the word: the
    // status is given the load's progress and the answer so far in turn,
    // again and again.
    await holdBuild(page, 3);
    await page.goto(`${pathToFileURL(path.join(root, "lazy.html")).href}?q=vigil`);
    await page.waitForFunction(() => /Still reading the index/.test(document.getElementById("search-status").textContent));
    // The first answer is read; those given again after it are not.
    await page.waitForTimeout(600);
    for (let i = 0; i < 5; i++) {
      assert.equal(await statusLive(page), "off", await status(page));
      await page.waitForTimeout(50);
    }
    await page.evaluate(() => { window.holdBuild = false; });
    await resultsOf(page, "vigil");
    assert.equal(await status(page), "1 page found.");
    assert.equal(await statusLive(page), "polite");
    await closePage(page);
  });

  test("from file://, answers a query again a few times a second while the index is built, not after every slice", async () => {
    const page = await openPage();
    await holdBuild(page, 12);
    await page.goto(`${pathToFileURL(path.join(root, "lazy.html")).href}?q=otters`);
    await page.waitForFunction(() => document.querySelectorAll(".search-link").length === 2);
    const drawn = await page.evaluate(() => new Promise((resolve) => {
      let count = 0;
      new MutationObserver(() => count++).observe(document.querySelector("ol.search-results"), { childList: true });
      setTimeout(() => resolve(count), 1000);
    }));
    assert.ok(drawn >= 1 && drawn <= 8, `the list drawn ${drawn} times in a second`);
    await page.evaluate(() => { window.holdBuild = false; });
    await resultsOf(page, "otters");
    await closePage(page);
  });

  test("keeps the focus on a result while the index is read and the list is drawn again", async () => {
    const page = await openPage();
    // Held with the otters pages read: the answer so far is given again
    // and again until the rest is read.
    await holdBuild(page, 12);
    await page.goto(`${pathToFileURL(path.join(root, "lazy.html")).href}?q=otters`);
    await page.waitForFunction(() => document.querySelectorAll(".search-link").length === 2);
    await page.focus("#search-box");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.waitForTimeout(300);
    assert.equal(await focused(page), "notes.htm");
    await page.evaluate(() => { window.holdBuild = false; });
    await resultsOf(page, "otters");
    assert.equal(await focused(page), "notes.htm");
    await page.keyboard.press("ArrowUp");
    assert.equal(await focused(page), "otters.htm");
    await closePage(page);
  });

  test("leaves the page where the visitor scrolled it while the list with the focus is drawn again", async () => {
    const page = await openPage();
    await page.setViewportSize({ width: 600, height: 150 });
    await holdBuild(page, 12);
    await page.goto(`${pathToFileURL(path.join(root, "lazy.html")).href}?q=otters`);
    await page.waitForFunction(() => document.querySelectorAll(".search-link").length === 2);
    await page.evaluate(() => document.body.style.setProperty("padding-bottom", "2000px"));
    // The first result has the focus; the visitor scrolls on to read, and
    // the answer is drawn again a few times meanwhile.
    await page.focus(".search-link");
    await page.evaluate(() => window.scrollTo(0, 1000));
    await page.waitForTimeout(600);
    assert.equal(await page.evaluate(() => scrollY), 1000);
    assert.equal(await focused(page), "otters.htm");
    await page.evaluate(() => { window.holdBuild = false; });
    await resultsOf(page, "otters");
    await closePage(page);
  });

  test("on a site of light text on a dark ground, the box and the marked words stay readable", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/dark.html?q=otters`);
    await resultsOf(page, "otters");
    const contrasts = await page.evaluate(() => {
      // The contrast ratio of the text of `node` against its own ground.
      function luminance(color) {
        const [r, g, b] = color.match(/[\d.]+/g).slice(0, 3).map((c) => {
          c /= 255;
          return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      }
      function contrast(node) {
        const style = getComputedStyle(node);
        const [a, b] = [luminance(style.color), luminance(style.backgroundColor)].sort((x, y) => y - x);
        return Math.round(((a + 0.05) / (b + 0.05)) * 10) / 10;
      }
      return { box: contrast(document.getElementById("search-box")), mark: contrast(document.querySelector(".search-text mark")) };
    });
    assert.ok(contrasts.box >= 4.5 && contrasts.mark >= 4.5, JSON.stringify(contrasts));
    await closePage(page);
  });

  test("keeps the rest of the page's address when it keeps the query there", async () => {
    const page = await openPage();
    // Other parameters, one with "q" in its name and one holding an
    // encoded "&q=", stay as they are.
    await page.goto(`${server.url}/lazy.html?lang=en&faq=1&x=a%26q%3D2&q=old#notes`);
    await resultsOf(page, "old");
    const addresses = [];
    for (const query of ["otters & co", ""]) {
      await page.fill("#search-box", query);
      await page.waitForFunction((q) => (document.querySelector("ol.search-results").dataset.query ?? "") === q, query);
      addresses.push(await page.evaluate(() => location.search + location.hash));
    }
    assert.deepEqual(addresses, ["?lang=en&faq=1&x=a%26q%3D2&q=otters%20%26%20co#notes", "?lang=en&faq=1&x=a%26q%3D2#notes"]);
    await closePage(page);
  });

  test("shows a title and a text written right to left in their own direction", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/search.html?q=${encodeURIComponent("\u0645\u0631\u062d\u0628\u0627")}`);
    await resultsOf(page, "\u0645\u0631\u062d\u0628\u0627");
    assert.deepEqual(await page.$$eval(".search-result .search-title, .search-result .search-path, .search-result .search-text",
      (nodes) => nodes.map((node) => getComputedStyle(node).direction)), ["rtl", "ltr", "rtl"]);
    await closePage(page);
  });

  test("shows ten results, and more on asking", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/lazy.html?q=heap`);
    await ready(page);
    await resultsOf(page, "heap");
    assert.equal(await status(page), "12 pages found.");
    assert.equal(await page.locator(".search-result").count(), 10);
    // From the keyboard: the button goes with the last rows, and the first
    // of them takes the focus.
    await page.focus(".search-more-button");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.querySelectorAll(".search-result").length === 12);
    assert.ok(await page.locator(".search-more-button").isHidden());
    const shown = await resultLinks(page);
    assert.equal(new Set(shown.map(([p]) => p)).size, 12);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute("href")), shown[10][1]);
    await closePage(page);
  });

  // lazy.html has no <meta charset>: database.js, which is UTF-8 here, is
  // still read as UTF-8, from disk as over http.
  for (const how of ["http", "file"]) {
    test(`over ${how}, reads database.js as UTF-8 on a page that names no charset`, async () => {
      const page = await openPage();
      const at = how === "http" ? `${server.url}/lazy.html` : pathToFileURL(path.join(root, "lazy.html")).href;
      await page.goto(`${at}?q=${encodeURIComponent("f\u00fcrstenau")}`);
      await resultsOf(page, "f\u00fcrstenau");
      assert.deepEqual(await headings(page), ["\u00c9ric F\u00fcrstenau"]);
      await closePage(page);
    });
  }

  // Each page listed once, and the button telling what is left of them.
  async function assertListed(page, count) {
    const shown = (await resultLinks(page)).map(([p]) => p);
    assert.equal(shown.length, count, `rows shown: ${shown.join(" ")}`);
    assert.equal(new Set(shown).size, count, `pages shown: ${shown.join(" ")}`);
    assert.equal(await status(page), `${cairns.length} pages found.`);
    const left = cairns.length - count;
    assert.equal(await page.locator(".search-more-button").isHidden(), left === 0);
    if (left > 0) assert.equal(await page.textContent(".search-more-button"), `Show ${Math.min(10, left)} more of ${left}`);
  }

  for (const how of ["http", "file"]) {
    test(`over ${how}, asks for the next ten once however often "Show more" is clicked meanwhile`, async () => {
      const page = await openPage();
      const at = how === "http" ? `${server.url}/more/index.html` : pathToFileURL(path.join(root, "more", "index.html")).href;
      await page.goto(`${at}?q=cairn`);
      await resultsOf(page, "cairn");
      await assertListed(page, 10);
      // Two clicks before the answer to the first.
      await page.evaluate(() => {
        const button = document.querySelector(".search-more-button");
        button.click();
        button.click();
      });
      await page.waitForFunction(() => document.querySelectorAll(".search-result").length >= 20);
      await page.waitForTimeout(300);
      await assertListed(page, 20);
      await page.click(".search-more-button");
      await page.waitForFunction(() => document.querySelectorAll(".search-result").length >= 30);
      await page.waitForTimeout(300);
      await assertListed(page, 30);
      await closePage(page);
    });
  }

  for (const how of ["http", "file"]) {
    test(`over ${how}, Back from a result returns to the rows listed, where the page was scrolled`, async () => {
      const page = await openPage();
      await page.setViewportSize({ width: 600, height: 200 });
      const at = how === "http" ? `${server.url}/more/index.html` : pathToFileURL(path.join(root, "more", "index.html")).href;
      await page.goto(`${at}?q=cairn`);
      await resultsOf(page, "cairn");
      await page.click(".search-more-button");
      await page.waitForFunction(() => document.querySelectorAll(".search-result").length === 20);
      const followed = page.locator(".search-link").nth(14);
      await followed.scrollIntoViewIfNeeded();
      const [title, scrolled] = [await followed.locator(".search-title").textContent(), await page.evaluate(() => scrollY)];
      assert.ok(scrolled > 0);
      await Promise.all([page.waitForEvent("load"), followed.click()]);
      assert.equal(await page.title(), title);
      // (The test's browser keeps no page in its back-forward cache: the
      // search page is loaded again.)
      await page.goBack();
      await resultsOf(page, "cairn");
      await page.waitForTimeout(300);
      assert.equal(await page.locator(".search-result").count(), 20);
      assert.equal(await page.evaluate(() => scrollY), scrolled);
      assert.equal(await page.evaluate(() => document.activeElement.querySelector(".search-title")?.textContent), title);
      // Typed on, the list starts from the top again.
      await page.fill("#search-box", "cairns");
      await resultsOf(page, "cairns");
      assert.equal(await page.locator(".search-result").count(), 10);
      await closePage(page);
    });
  }

  test("Back from the result that Enter in the box opened gives the focus to the box again", async () => {
    const page = await openPage();
    await page.goto(`${server.url}/more/index.html?q=cairn`);
    await resultsOf(page, "cairn");
    await page.focus("#search-box");
    await Promise.all([page.waitForEvent("load"), page.keyboard.press("Enter")]);
    await page.goBack();
    await resultsOf(page, "cairn");
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => document.activeElement.id), "search-box");
    await closePage(page);
  });

  test("over http, lists each page once when \"Show more\" is clicked while the index is read", async () => {
    const page = await openPage();
    const file = path.join(root, "more", "database.js");
    const text = fs.readFileSync(file, "latin1");
    let release;
    // Up to the end of the 15th page's entries, then the rest on release.
    server.split = { file, at: text.indexOf("\n", text.indexOf("KeyLink[29]= ")) + 1, gate: new Promise((resolve) => { release = resolve; }) };
    try {
      await page.goto(`${server.url}/more/index.html?q=cairn`);
      await page.waitForSelector(".search-more-button:not([hidden])");
      assert.equal(await page.getAttribute("#site-search", "data-state"), "loading");
      await page.click(".search-more-button");
      await page.waitForTimeout(100);
    } finally {
      release();
      server.split = null;
    }
    await resultsOf(page, "cairn");
    await page.waitForTimeout(600);
    await assertListed(page, 20);
    await closePage(page);
  });

  test("from file://, lists each page once when \"Show more\" is clicked while the index is built", async () => {
    const page = await openPage();
    await holdBuild(page, 15);
    await page.goto(`${pathToFileURL(path.join(root, "more", "index.html")).href}?q=cairn`);
    await page.waitForSelector(".search-more-button:not([hidden])");
    assert.equal(await page.getAttribute("#site-search", "data-state"), "loading");
    // From the keyboard: with all the pages read so far listed, the button
    // goes, and the first of the new rows takes the focus.
    await page.focus(".search-more-button");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".search-more-button", { state: "hidden" });
    assert.equal(await page.evaluate(() => document.activeElement === document.querySelectorAll(".search-link")[10]), true);
    await page.waitForTimeout(300);
    await page.evaluate(() => { window.holdBuild = false; });
    await resultsOf(page, "cairn");
    await page.waitForTimeout(300);
    await assertListed(page, 20);
    await closePage(page);
  });

  for (const how of ["http", "file"]) {
    test(`over ${how}, every link to a name with "%" opens its page`, async () => {
      const page = await openPage();
      const at = how === "http" ? `${server.url}/search.html` : pathToFileURL(path.join(root, "search.html")).href;
      await expectEachLinkOpens(page, at, "percent", percentPages, (index) => `Percent ${index}`);
      await closePage(page);
    });
  }

  for (const how of ["http", "file"]) {
    test(`over ${how}, Enter opens the first result of the query in the box, not of the one before`, async () => {
      const page = await openPage();
      const at = how === "http" ? `${server.url}/lazy.html` : pathToFileURL(path.join(root, "lazy.html")).href;
      await page.goto(`${at}?q=otters`);
      await resultsOf(page, "otters");
      // A new query, and Enter before its answer.
      await Promise.all([
        page.waitForURL(/\/vigil\.htm$/),
        page.evaluate(() => {
          const box = document.getElementById("search-box");
          box.value = "vigil";
          box.dispatchEvent(new Event("input", { bubbles: true }));
          box.form.requestSubmit();
        }),
      ]);
      assert.equal(await page.title(), "Night");
      await closePage(page);
    });
  }

  test("Enter while the index loads opens the first result once it is found", async () => {
    const page = await openPage();
    let release;
    server.gate = new Promise((resolve) => { release = resolve; });
    try {
      await page.goto(`${server.url}/lazy.html`);
      await page.focus("#search-box");
      await page.keyboard.type("otters");
      await page.keyboard.press("Enter");
      await page.waitForTimeout(200);
      assert.equal(await page.getAttribute("#site-search", "data-state"), "loading");
    } finally {
      release();
      server.gate = null;
    }
    await page.waitForURL(/\/otters\.htm$/);
    assert.equal(await page.title(), "Otters of the river");
    await closePage(page);
  });
});
