// The search function of the template, on indexes that the program builds.
"use strict";

const { test, describe } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const vm = require("node:vm");
const { buildExampleIndex, buildIndexOf, loadInContext } = require("./index-builder");

// The pieces of each entry's text that the hits cover.
function marked(entry) {
  return entry.hits.map(([start, end]) => entry.text.slice(start, end));
}

function links(results) {
  return results.map((result) => result.link);
}

// Results as plain data: a context's arrays come from another realm.
function search(db, query) {
  return JSON.parse(JSON.stringify(db.SearchDatabase(query)));
}

describe("the example site's index", () => {
  const db = loadInContext(buildExampleIndex());

  test("holds every page of the site, and its count matches its entries", () => {
    assert.deepEqual([...new Set(db.KeyLink)].sort(), [
      "site/about/this-site.htm",
      "site/index.htm",
      "site/kitchen/quince-jelly.htm",
      "site/orchard/apples.htm",
      "site/orchard/pears.htm",
      "site/visit.html",
    ]);
    assert.equal(db.RecordCount, db.KeyString.length);
    assert.equal(db.KeyLink.length, db.KeyString.length);
  });

  test("leaves its count null when cut short after a whole line, so that the cut can be told", () => {
    const bytes = buildExampleIndex();
    const text = bytes.toString("latin1");
    const cut = loadInContext(Buffer.from(text.slice(0, text.indexOf("KeyString[30]")), "latin1"));
    assert.equal(cut.RecordCount, null);
    assert.equal(cut.KeyString.length, 30);
  });

  const cases = [
    // query, the pages found in order, what is marked in each page's first text
    ["russet", ["site/orchard/apples.htm", "site/orchard/pears.htm", "site/index.htm"], [["Russet"], ["russet"], ["Russet"]]],
    ["RUSSET", ["site/orchard/apples.htm", "site/orchard/pears.htm", "site/index.htm"], [["Russet"], ["russet"], ["Russet"]]],
    // The last word as typed also begins longer words; only what was typed is marked.
    ["russ", ["site/orchard/apples.htm", "site/orchard/pears.htm", "site/index.htm"], [["Russ"], ["russ"], ["Russ"]]],
    ["quince jelly", ["site/kitchen/quince-jelly.htm", "site/orchard/apples.htm"], [["Quince", "jelly", "Quince"], ["Quince"]]],
    ["  Jelly   QUINCE ", ["site/kitchen/quince-jelly.htm", "site/orchard/apples.htm"], [["Quince", "jelly", "Quince"], ["Quince"]]],
    // Quoted words stand in that order; either quotation mark quotes.
    ['"Old Quince"', ["site/index.htm"], [["Old", "Quince"]]],
    ["'old quince'", ["site/index.htm"], [["Old", "Quince"]]],
    ["C:\\Sites\\QuinceHill", ["site/about/this-site.htm"], [["C", "Sites", "QuinceHill"]]],
    // Character references are searched as the reader sees them, accents
    // and case aside.
    ["café", ["site/visit.html"], [["café"]]],
    ["CAFE", ["site/visit.html"], [["café"]]],
    ["doyenne", ["site/orchard/pears.htm"], [["Doyenné"]]],
    ["£4.50", ["site/about/this-site.htm"], [["4", "50"]]],
    ["amp", [], []],
    ["zebra", [], []],
    // What follows a script or style tag is not in the index.
    ["getElementById", [], []],
    ["padding", [], []],
    ["", [], []],
    ["   ", [], []],
    ["&", [], []],
  ];
  for (const [query, pages, firstMarks] of cases) {
    test(`finds ${JSON.stringify(query)}`, () => {
      const results = search(db, query);
      assert.deepEqual(links(results), pages);
      assert.deepEqual(results.map((result) => marked(result.entries[0])), firstMarks);
    });
  }

  test("gives a page's matching texts under it, in index order, decoded, with its title", () => {
    const [apples] = search(db, "russet").filter((r) => r.link === "site/orchard/apples.htm");
    assert.equal(apples.title, "Apples - Quince Hill Orchard");
    assert.deepEqual(apples.entries.map((e) => e.text), [
      "Egremont Russet",
      "A rough, golden-brown skin and a nutty, dry flesh. Russets keep until Christmas in a cool shed.",
    ]);
    assert.ok(apples.entries[0].index < apples.entries[1].index);
    for (const entry of apples.entries) assert.equal(db.KeyLink[entry.index], "site/orchard/apples.htm");

    const [visit] = search(db, "café");
    assert.deepEqual(visit.entries.map((e) => e.text), [
      "The farm shop and the café are open from Tuesday to Sunday. The shop is closed on Mondays, except on bank holidays.",
      "Dogs on leads are welcome in the orchard, but not in the café.",
    ]);
  });
});

describe("the search function", () => {
  test("matches a page when its words are anywhere on it, also across tags", () => {
    const db = loadInContext(buildIndexOf({
      "a.htm": "<title>Page A</title><p>alpha beta</p><p>gamma</p>",
      "b.htm": "<title>Page B</title><p>alpha</p>",
      "c.htm": "<title>Page C</title><p>await <code>asyncio.sleep</code>(1)</p>",
    }, ["a.htm", "b.htm", "c.htm"]));
    assert.deepEqual(links(search(db, "gamma alpha")), ["a.htm"]);
    assert.deepEqual(links(search(db, "await asyncio.sleep(1)")), ["c.htm"]);
    assert.deepEqual(links(search(db, "alpha delta")), []);
  });

  test("finds nothing for no query, whatever the pages say", () => {
    const db = loadInContext(buildIndexOf({ "p.htm": "<title>Page P</title><p>undefined is not null</p>" }, ["p.htm"]));
    assert.deepEqual(links(search(db, "undefined null")), ["p.htm"]);
    for (const query of [undefined, null]) assert.deepEqual(search(db, query), [], String(query));
  });

  test("keeps one result per page, however its entries are spread", () => {
    // a.htm named twice: its entries come before and after those of b.htm.
    const db = loadInContext(buildIndexOf({
      "a.htm": "<p>apple one</p><p>pear</p><p>apple two</p>",
      "b.htm": "<p>apple three</p>",
    }, ["a.htm", "b.htm", "a.htm"]));
    const results = search(db, "apple");
    assert.deepEqual(links(results).sort(), ["a.htm", "b.htm"]);
    const a = results.find((r) => r.link === "a.htm");
    // The same texts again are shown once.
    assert.deepEqual(a.entries.map((e) => [e.index, e.text]), [[0, "apple one"], [2, "apple two"]]);
  });

  // Sites where the right order is known; each case isolates one signal.
  const filler = (n) => "plain words here ".repeat(n);
  // A page that names a walrus twice in running text (see the cases on terms
  // defined).
  const walrusInRunningText = `<title>Page X</title><p>${filler(10)}</p><p>you may feed a <code>walrus</code> fish</p><p>${filler(30)}</p><p>says the keeper of each <code>walrus</code></p><p>${filler(10)}</p>`;
  const rankings = [
    ["the title weighs more than the body",
      { "x.htm": `<title>Notes</title><p>otters ${filler(5)}</p>`, "y.htm": `<title>Otters</title><p>${filler(5)} otters</p>` },
      "otters", ["y.htm", "x.htm"]],
    ["a rare word weighs more than a common one",
      {
        "x.htm": `<title>Page X</title><p>common common common ${filler(3)}</p>`,
        "y.htm": `<title>Page Y</title><p>zircon ${filler(3)}</p>`,
        "z.htm": `<title>Page Z</title><p>common ${filler(3)} zircon</p>`,
        "w.htm": `<title>Page W</title><p>common ${filler(3)}</p>`,
      },
      "common zircon", ["z.htm"]],
    ["a long page weighs less for the same mentions",
      { "x.htm": `<title>Page X</title><p>badger ${filler(60)}</p>`, "y.htm": `<title>Page Y</title><p>badger ${filler(6)}</p>` },
      "badger", ["y.htm", "x.htm"]],
    ["words together and in order rank first",
      {
        "x.htm": `<title>Page X</title><p>jelly ${filler(8)}</p><p>the quince trees</p>`,
        "y.htm": `<title>Page Y</title><p>quince jelly ${filler(8)}</p>`,
        "z.htm": `<title>Page Z</title><p>jelly quince ${filler(8)}</p>`,
      },
      "quince jelly", ["y.htm", "z.htm", "x.htm"]],
    ["a word of the query is not close to itself where a phrase of the query holds it",
      {
        "x.htm": `<title>Page X</title><p>the os path join call ${filler(4)}</p>`,
        "y.htm": `<title>Page Y</title><p>os path join, then join ${filler(4)}</p>`,
      },
      "os.path.join join", ["y.htm", "x.htm"]],
    ["a whole word ranks above a longer word it begins",
      { "x.htm": `<title>Page X</title><p>catalogue catalogue ${filler(2)}</p>`, "y.htm": `<title>Page Y</title><p>cat ${filler(2)}</p>` },
      "cat", ["y.htm", "x.htm"]],
    ["a word is not found inside another word",
      { "x.htm": "<title>Page X</title><p>a vigil at night</p>", "y.htm": "<title>Page Y</title><p>the GIL is held</p>" },
      "gil ", ["y.htm"]],
    ["a file name made of the query's words ranks first",
      {
        "cmd/find_item.htm": `<title>Page A</title><p>find item ${filler(20)} find item</p>`,
        "var/FIND_ITEM_LIMIT.htm": `<title>Page B</title><p>find item ${filler(4)}</p>`,
        "other.htm": `<title>Page C</title><p>find item ${filler(4)}</p>`,
      },
      "find_item", ["cmd/find_item.htm", "var/FIND_ITEM_LIMIT.htm", "other.htm"]],
    ["a word that begins its texts (a term defined) weighs more",
      {
        "x.htm": `<title>Page X</title><p>you see a walrus ${filler(4)}</p><p>then one more walrus</p>`,
        "y.htm": `<title>Page Y</title><p>walrus: a large animal ${filler(4)}</p><p>walrus is its name</p>`,
      },
      "walrus", ["y.htm", "x.htm"]],
    ["a page with a passage about the word ranks above one that only mentions it all over",
      {
        "x.htm": `<title>Page X</title>${[1, 2, 3].map(() => `<p>${filler(30)} one otter ${filler(30)}</p>`).join("")}<p>${filler(60)}</p>`,
        "y.htm": `<title>Page Y</title><p>${filler(60)}</p><p>${filler(60)}</p><p>an otter swims, the otter dives, the otter eats</p><p>${filler(60)}</p><p>${filler(60)}</p>`,
        "z.htm": `<title>Page Z</title><p>${filler(10)}</p>`,
      },
      "otter", ["y.htm", "x.htm"]],
    ["a term set apart and followed by its definition ranks above the same word in running text",
      {
        "x.htm": walrusInRunningText,
        "y.htm": `<title>Page Y</title><p>${filler(10)}.</p><dl><dt>walrus</dt><dd>A large animal of the north with long tusks.</dd></dl><p>${filler(10)}</p>`,
        "z.htm": `<title>Page Z</title><p>${filler(10)}</p>`,
      },
      "walrus", ["y.htm", "x.htm"]],
    ["a heading of the query's words ranks above the words in a sentence, also while the last is typed",
      {
        "x.htm": `<title>Page X</title><p>${filler(10)}</p><p>the spring fair sells <code>quince jellies</code> and <code>quince jellies</code> by the jar</p><p>${filler(10)}</p>`,
        "y.htm": `<title>Page Y</title><p>${filler(10)}</p><h2>Quince Jellies</h2><p>Quince jellies are made in the autumn.</p><p>${filler(10)}</p>`,
        "z.htm": `<title>Page Z</title><p>${filler(10)}</p>`,
      },
      "quince jell", ["y.htm", "x.htm"]],
    ["text on most pages (a menu) counts for nothing",
      {
        "a.htm": "<title>Page A</title><nav>Home Orchard Shop Contact</nav><p>apples</p>",
        "b.htm": "<title>Page B</title><nav>Home Orchard Shop Contact</nav><p>pears</p>",
        "c.htm": "<title>Page C</title><nav>Home Orchard Shop Contact</nav><p>plums in the orchard</p>",
        "d.htm": "<title>Page D</title><nav>Home Orchard Shop Contact</nav><p>cherries</p>",
      },
      "orchard", ["c.htm", "a.htm", "b.htm", "d.htm"]],
  ];
  for (const [name, files, query, order] of rankings) {
    test(`ranks: ${name}`, () => {
      const db = loadInContext(buildIndexOf(files, Object.keys(files)));
      const results = search(db, query);
      const found = links(results);
      assert.deepEqual(found.slice(0, order.length), order);
      for (const result of results) assert.ok(Number.isFinite(result.score), `${result.link}: ${result.score}`);
      if (name.startsWith("a word is not")) assert.deepEqual(found, order);
    });
  }

  test("repeated text makes no passage, and the title is left out of the passages", () => {
    const nav = "<nav>Home Orchard Shop Contact</nav>";
    const files = {};
    for (const name of ["a", "b", "c", "d"]) files[`${name}.htm`] = `<title>Orchard ${name}</title>${nav}<p>page ${name}</p>`;
    files["c.htm"] = `<title>Page C</title>${nav}<p>plums in the orchard</p>`;
    const db = loadInContext(buildIndexOf(files, Object.keys(files)));
    const index = db.ZanthorSearch.createIndex(db.KeyString, db.KeyLink).buildAll();
    const found = JSON.parse(JSON.stringify(index.search("orchard", 0, 10)));
    const snippets = Object.fromEntries(found.results.map((r) => [r.link, r.snippets.map((s) => s.text)]));
    assert.deepEqual(snippets["c.htm"], ["plums in the orchard"]);
    assert.deepEqual(snippets["a.htm"], []);
  });

  // An orchard's site: each fruit's page has its name as title and heading,
  // the others mention a kiwi vine once, and index.htm only names Kiwi in
  // the menu, which every page has and which names every page.
  function fruitSite({ name = (fruit) => fruit, titled = true, menu = true } = {}) {
    const fruits = ["Apples", "Pears", "Kiwi", "Plums", "Cherries", "Quinces", "Figs", "Grapes"];
    const file = (fruit) => `${fruit.toLowerCase()}.htm`;
    const nav = menu ? `<nav><a href=index.htm>Home</a> ${fruits.map((f) => `<a href=${file(f)}>${name(f)}</a>`).join(" ")}</nav>` : "";
    const page = (title, body) => `<html><head>${titled ? `<title>${title}</title>` : ""}</head><body>${nav}${body}<footer>Quince Hill Orchard, 2024</footer></body></html>`;
    const files = { "index.htm": page("Home", "<h1>Welcome</h1><p>Fruit of our hill.</p>") };
    for (const fruit of fruits) {
      files[file(fruit)] = page(name(fruit), `<h1>${name(fruit)}</h1>` + (fruit === "Kiwi"
        ? "<p>Our vines give fuzzy brown fruit each autumn. Pick them when soft.</p><p>Vines need a male plant near the female ones.</p>"
        : `<p>${fruit} grow well on our hill. Last year a visitor brought us a kiwi vine to try, and we still wait to see whether it takes.</p>`));
    }
    return loadInContext(buildIndexOf(files, Object.keys(files)));
  }

  const menuItems = [
    // what the menu calls each page (and so its title and heading), titled
    ["a word", (fruit) => fruit, true],
    ["three words", (fruit) => `${fruit} to grow`, true],
    ["a word, on pages without a title", (fruit) => fruit, false],
  ];
  for (const [what, name, titled] of menuItems) {
    test(`a page whose title and heading are also its item in every page's menu, ${what}, keeps them`, () => {
      const results = search(fruitSite({ name, titled }), "kiwi");
      assert.equal(results[0].link, "kiwi.htm");
      // The page that names it only in its menu comes last.
      assert.equal(results.length, 9);
      assert.equal(results[8].link, "index.htm");
      for (const result of results) {
        if (!titled) assert.equal(result.title, null, result.link);
        else if (result.link === "index.htm") assert.equal(result.title, "Home");
        else assert.equal(result.title, name(result.link[0].toUpperCase() + result.link.slice(1, -4)));
      }
      assert.ok(results[0].entries.some((entry) => entry.text === name("Kiwi")), "kiwi.htm's heading");
    });
  }

  test("a menu on every page changes no score of the pages that hold the word in their own text", () => {
    const scores = (db) => Object.fromEntries(search(db, "kiwi").filter((r) => r.link !== "index.htm").map((r) => [r.link, r.score.toFixed(9)]));
    const withMenu = scores(fruitSite());
    assert.equal(Object.keys(withMenu).length, 8);
    assert.deepEqual(withMenu, scores(fruitSite({ menu: false })));
  });


  test("a page that holds a word of the query only in its menu or footer comes after those that hold every word", () => {
    // kiwi.htm names the hill only in its footer, index.htm kiwi only in its menu.
    const found = links(search(fruitSite(), "hill kiwi"));
    assert.deepEqual(found.slice(0, 7).sort(), ["apples.htm", "cherries.htm", "figs.htm", "grapes.htm", "pears.htm", "plums.htm", "quinces.htm"]);
    assert.deepEqual(found.slice(7), ["kiwi.htm", "index.htm"]);
  });

  // What does not stand as a term defined: the same word as in the case
  // above ranks below the page that mentions it twice in running text.
  const notDefined = [
    ["carries on the sentence before it", `<p>${filler(10)} and the</p><dl><dt>walrus</dt><dd>A large animal of the north.</dd></dl>`],
    ["ends a sentence itself", `<p>${filler(10)}.</p><p><code>walrus.</code></p><p>A large animal of the north.</p>`],
    ["is followed by a text that carries on its sentence", `<p>${filler(10)}.</p><p><code>walrus</code></p><p>is a large animal of the north.</p>`],
    ["is followed by nothing longer", `<p>${filler(10)}.</p><dl><dt>walrus</dt><dd>Tusks</dd></dl><p>Seals</p>`],
  ];
  for (const [name, body] of notDefined) {
    test(`a word that ${name} is no term defined`, () => {
      const files = {
        "x.htm": walrusInRunningText,
        "y.htm": `<title>Page Y</title>${body}<p>${filler(10)}</p>`,
        "z.htm": `<title>Page Z</title><p>${filler(10)}</p>`,
      };
      assert.deepEqual(links(search(loadInContext(buildIndexOf(files, Object.keys(files))), "walrus")), ["x.htm", "y.htm"]);
    });
  }

  const foldCases = [
    // text on the page, query, found
    ["Éric Fürstenau", "eric", true],
    ["Éric Fürstenau", "ÉRIC FÜRSTENAU", true],
    ["Éric Fürstenau", "furstenau", true],
    ["Die Straße", "STRASSE", true],
    ["Die Strasse", "STRA\u1e9eE", true],
    ["STRA\u1e9eE", "straße", true],
    // Letters with a stroke and ligatures, as their plain letters.
    ["Łódź, Đà Nẵng", "lodz da nang", true],
    ["Œuvres, Ærø", "oeuvres aero", true],
    ["oeuvres", "\u0152UVRES", true],
    // The vowel marks of Hebrew and Arabic, and Arabic's tatweel, do not
    // count; a hamza on its alef does.
    ["\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd", "\u05e9\u05dc\u05d5\u05dd", true],
    ["\u0643\u064e\u062a\u064e\u0628\u064e \u0627\u0644\u0639\u0640\u0640\u0631\u0628\u064a\u0629", "\u0643\u062a\u0628 \u0627\u0644\u0639\u0631\u0628\u064a\u0629", true],
    ["\u0623\u064e\u062d\u0652\u0645\u064e\u062f", "\u0623\u062d\u0645\u062f", true],
    ["\u0623\u064e\u062d\u0652\u0645\u064e\u062f", "\u0627\u062d\u0645\u062f", false],
    // Characters a reader does not see do not cut a word.
    ["Donau&shy;dampf&shy;schiff", "donaudampfschiff", true],
    ["a long\u200bidentifier", "longidentifier", true],
    ["\u0939\u093f\u0928\u094d\u200d\u0926\u0940", "\u0939\u093f\u0928\u094d\u0926\u0940", true],
    // Full-width letters and digits, as ASCII ones.
    ["\uff21\uff22\uff23\uff11\uff12 model", "abc12", true],
    ["abc12 model", "\uff41\uff42\uff43\uff11\uff12", true],
    ["ΣΟΦΊΑ", "σοφια", true],
    ["Grand ÉCOLE hall", "école", true],
    ["Grand ÉCOLE hall", "ecolier ", false],
    // Accents written as combining marks after the letter (decomposed), in
    // the text or in the query, as precomposed ones; "İ" lowered is i and a
    // dot above.
    ["un cafe\u0301", "cafe ", true],
    ["cre\u0300me bru\u0302le\u0301e", "crème brûlée", true],
    ["cre\u0300me bru\u0302le\u0301e", "BRULEE", true],
    ["crème brûlée", "cre\u0300me bru\u0302le\u0301e", true],
    ["İstanbul", "istanbul", true],
    ["Istanbul", "İSTANBUL", true],
    // A quotation mark typed as either kind meets the apostrophe of the index.
    ['He said "quince cider" twice', "\u201cquince cider\u201d", true],
    ['He said "quince cider" twice', "'quince cider'", true],
    ['He said "quince cider" twice', '"cider quince"', false],
    // A quotation ends at a mark that closes its kind, and no sooner.
    ["He said quince cider twice", "\u201equince cider\u201c he", true],
    ["He said quince cider twice", "\u00ab quince cider \u00bb he", true],
    ["a guide for orchard owners", "\"orchard owners' guide\"", false],
    ["don't panic", "don\u2019t", true],
    ["東京タワー", "京タ", true],
    ["x &eacute;t&eacute;", "ETE", true],
    // Half-width kana as full-width ones, a sound mark with its kana,
    // whichever way either side writes them.
    ["パッケージをインストールする", "ｲﾝｽﾄｰﾙ", true],
    ["ﾊﾟｯｹｰｼﾞをｲﾝｽﾄｰﾙする", "パッケージ", true],
    ["サーバーの設定", "ｻｰﾊﾞ", true],
    ["サーハの設定", "ｻｰﾊﾞ", false],
    ["ガイド", "カ\u3099イド", true],
    ["カ\u3099イド", "ガイ", true],
    ["カ\u3099イド", "カイド", false],
    // Han beyond U+FFFF is a word alone, each character, as any other.
    ["\u{20BB7}\u{20B9F}野家", "\u{20B9F}野", true],
    ["\u{20BB7}\u{20B9F}野家", "\u{20BB7}家", false],
    // The middle dot among the kana parts words; it is not one.
    ["インストール・削除", "インストール 削除", true],
    ["インストール・削除", "インストール・削除", true],
    ["インストール・削除", "・", false],
  ];
  for (const [text, query, found] of foldCases) {
    test(`${found ? "finds" : "does not find"} ${JSON.stringify(query)} in ${JSON.stringify(text)}`, () => {
      const db = loadInContext(buildIndexOf({ "p.htm": `<title>Page T</title><p>${text}</p>` }, ["p.htm"]));
      assert.equal(search(db, query).length, found ? 1 : 0);
      // Found as typed, not as a word one letter away.
      assert.deepEqual(JSON.parse(JSON.stringify(db.SearchDatabase.lastCorrections())), []);
    });
  }

  const phraseSites = [
    // what the site shows, its pages in the order indexed, queries and the pages found
    ["across tags, and only in that order",
      {
        "a.htm": "<title>Page A</title><p>the <b>old</b> <i>quince</i> tree</p>",
        "b.htm": "<title>Page B</title><p>a quince that is old</p>",
      },
      [['"old quince"', ["a.htm"]], ["old quince", ["a.htm", "b.htm"]], ["old-quince", ["a.htm"]]]],
    ["whichever of its words is rarest, also while its last word is typed",
      {
        "a.htm": "<title>Page A</title><p>the heron and the wren by the pond</p>",
        "b.htm": "<title>Page B</title><p>the wren and the heron, then the herald</p>",
        "c.htm": "<title>Page C</title><p>heron wren pond and the the the</p>",
      },
      [
        ['"and the wren"', ["a.htm"]],
        ['"wren and the heron"', ["b.htm"]],
        ['"the the the"', ["c.htm"]],
        ['"the her', ["a.htm", "b.htm"]],
        ["the-hera", ["b.htm"]],
        ['"and the w', ["a.htm"]],
        ['"wren pond and"', ["c.htm"]],
      ]],
    // Each page's entries follow the last of the page before in the index.
    ["on one page, not from the end of one into the next",
      {
        "a.htm": "<title>Page A</title><p>the pond and its heron</p>",
        "b.htm": "<title>Wren Notes</title><p>a wren heron</p>",
        "c.htm": "<title>Page C</title><p>the heron wren</p>",
      },
      [
        ['"heron wren"', ["c.htm"]],
        ["heron-wren-notes", []],
        ['"its heron"', ["a.htm"]],
        ['"wren heron"', ["b.htm"]],
        ["heron wren", ["b.htm", "c.htm"]],
      ]],
  ];
  for (const [name, files, cases] of phraseSites) {
    test(`finds a phrase ${name}`, () => {
      const db = loadInContext(buildIndexOf(files, Object.keys(files)));
      for (const [query, pages] of cases) assert.deepEqual(links(search(db, query)).sort(), pages, query);
    });
  }

  const typoCases = [
    // query, the pages found, the corrections reported
    ["orchadr", ["a.htm"], [["orchadr", "orchard"]]],
    ["orhard", ["a.htm"], [["orhard", "orchard"]]],
    ["orchards", ["a.htm"], [["orchards", "orchard"]]],
    // Short words are not corrected; a word found is never corrected.
    ["appl ", [], []],
    ["pearl", ["b.htm"], []],
    // Two letters wrong is too far.
    ["orchxxd", [], []],
    // A digit changed, added or dropped makes another number, not a typo.
    ["65534", [], []],
    ["655351", [], []],
    ["0x7ffff", [], []],
    ["2to3x", ["b.htm"], [["2to3x", "2to3"]]],
    // After a word found nowhere no page can match: no word is corrected.
    ["zqxwv orchadr", [], []],
  ];
  for (const [query, pages, corrections] of typoCases) {
    test(`reads ${JSON.stringify(query)} with one letter corrected at most`, () => {
      const db = loadInContext(buildIndexOf({
        "a.htm": "<title>Page A</title><p>the orchard and an apple</p>",
        "b.htm": "<title>Page B</title><p>a pearl on port 65535, mask 0xffff, run 2to3</p>",
      }, ["a.htm", "b.htm"]));
      assert.deepEqual(links(search(db, query)), pages);
      assert.deepEqual(JSON.parse(JSON.stringify(db.SearchDatabase.lastCorrections())), corrections);
    });
  }

  test("gives the page's path where its first text is no title", () => {
    const db = loadInContext(buildIndexOf({
      "t.htm": "<title>Titled</title><p>marker</p>",
      "u.htm": `<p>${"marker and a long first paragraph ".repeat(10)}</p>`,
    }, ["t.htm", "u.htm"]));
    const titles = Object.fromEntries(search(db, "marker").map((r) => [r.link, r.title]));
    assert.deepEqual(titles, { "t.htm": "Titled", "u.htm": null });
  });

  const markCases = [
    // text on the page, query, the hits
    ["one two one", "one", [[0, 3], [8, 11]]],
    ["Tom &amp; Jerry", "tom jerry", [[0, 3], [6, 11]]],
    ["a vigil, then GIL", "gil ", [[14, 17]]],
    ["Russets and russet", "russ", [[0, 4], [12, 16]]],
    ["Éric and eric", "ERIC", [[0, 4], [9, 13]]],
    ["E\u0301ric and eric", "éric", [[0, 5], [10, 14]]],
    // The words of a phrase where they stand as the phrase, not each alone.
    ["the value of the thing", '"the value"', [[0, 3], [4, 9]]],
    ["don't panic, it isn't", "don't", [[0, 3], [4, 5]]],
    ["set os.path, then path.join os.path.join", "os.path.join", [[28, 30], [31, 35], [36, 40]]],
    // A typed start where folding changes the length of the word: what
    // was typed, not the whole word.
    ["die Paketgröße", "paket", [[4, 9]]],
    ["großen Größe", "GROSSE", [[0, 5], [7, 12]]],
    ["ein großes Haus", "gros", [[4, 8]]],
    ["cafe\u0301s", "cafe", [[0, 5]]],
    ["Œuvres", "oe", [[0, 1]]],
    // The characters of a word written without spaces, one mark.
    ["第2章 Debian パッケージ管理", "パッケージ", [[11, 16]]],
    ["Debianパッケージ管理", "debian パッケージ", [[0, 11]]],
    ["ﾊﾟｯｹｰｼﾞ管理", "パッケージ", [[0, 7]]],
  ];
  for (const [text, query, hits] of markCases) {
    test(`marks ${JSON.stringify(query)} in ${JSON.stringify(text)}`, () => {
      const db = loadInContext(buildIndexOf({ "p.htm": `<title>Page T</title><p>${text}</p>` }, ["p.htm"]));
      const [result] = search(db, query);
      assert.deepEqual(result.entries[0].hits, hits);
    });
  }

  test("marks a phrase that runs across tags in each of its texts, and in its passage", () => {
    const db = loadInContext(buildIndexOf({ "p.htm": "<title>Page T</title><p>the old <b>quince</b> tree, old trees</p>" }, ["p.htm"]));
    const [result] = search(db, '"old quince"');
    assert.deepEqual(result.entries.map((entry) => [entry.text, marked(entry)]), [["the old", ["old"]], ["quince", ["quince"]]]);
    const index = db.ZanthorSearch.createIndex(db.KeyString, db.KeyLink).buildAll();
    const [snippet] = JSON.parse(JSON.stringify(index.search('"old quince"', 0, 10))).results[0].snippets;
    assert.deepEqual([snippet.text, snippet.hits], ["the old quince tree, old trees", [[4, 7], [8, 14]]]);
  });

  test("decodes character references as a browser shows them", () => {
    const cases = [
      ["x &eacute; &Eacute; &nbsp; &yuml;", "x é É \u00a0 ÿ"],
      ["x &#233;&#xE9;&#Xe9;&#233 y", "x éééé y"],
      ["x &#128512; &#x1F600;", "x \u{1F600} \u{1F600}"],
      ["x &#0; &#xD800; &#x110000;", "x \ufffd \ufffd \ufffd"],
      // Unknown names, and names without their semicolon, stay as written.
      ["x AT&T &bogus; &amp &ampx;", "x AT&T &bogus; &amp &ampx;"],
      ["x &amp;lt; y", "x &lt; y"],
      ["x &hellip; &mdash; &rsquo;", "x \u2026 \u2014 \u2019"],
      ["x &alpha;&Omega;&Sigma;&sigmaf; &rarr; &le; &hearts;&thinsp;&lang;", "x \u03b1\u03a9\u03a3\u03c2 \u2192 \u2264 \u2665\u2009\u27e8"],
      ["x &dagger;&Dagger; &image;&weierp;", "x \u2020\u2021 \u2111\u2118"],
    ];
    for (const [raw, shown] of cases) {
      const db = loadInContext(buildIndexOf({ "p.htm": `<p>${raw}</p>` }, ["p.htm"]));
      assert.equal(db.KeyString[0], raw);
      assert.equal(search(db, "x")[0].entries[0].text, shown, raw);
    }
  });

  test("keeps the count when a page's text holds the placeholders", () => {
    const db = loadInContext(buildIndexOf({
      "p.htm": "<p>costs $RecordCount$ today</p><p>see $database$ below</p>",
    }, ["p.htm"]));
    assert.equal(db.RecordCount, 2);
    assert.deepEqual([...db.KeyString], ["costs $RecordCount$ today", "see $database$ below"]);
    assert.equal(search(db, "$recordcount$").length, 1);
  });

  test("searches the page's own bytes in a single-byte code page", () => {
    // "Crème" in Latin-1: the text is whatever the browser decodes the bytes as.
    const bytes = buildIndexOf({ "p.htm": Buffer.from("<p>Cr\xe8me br\xfbl\xe9e</p>", "latin1") }, ["p.htm"]);
    const db = loadInContext(bytes, "latin1");
    assert.deepEqual(links(search(db, "CRème")), ["p.htm"]);
    assert.deepEqual(marked(search(db, "brûlée")[0].entries[0]), ["brûlée"]);
  });

  test("loads with require() as well as in a page's scope", () => {
    const bytes = buildIndexOf({ "p.htm": "<p>one two three</p>" }, ["p.htm"]);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zanthor-require-"));
    try {
      fs.writeFileSync(path.join(dir, "database.js"), bytes);
      const db = require(path.join(dir, "database.js"));
      assert.equal(db.RecordCount, 1);
      assert.deepEqual(db.KeyLink, ["p.htm"]);
      assert.equal(db.SearchDatabase("TWO")[0].link, "p.htm");
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe("building the index for the search page", () => {
  // Enough entries that building stops between slices.
  const files = {};
  for (let p = 0; p < 12; p++) {
    files[`p${p}.htm`] = `<title>Page ${p}</title>` +
      Array.from({ length: 60 }, (_, i) => `<p>note ${i} of page ${p}: ${i % 7 === p % 7 ? "heron" : "wren"} by the pond</p>`).join("");
  }
  const bytes = buildIndexOf(files, Object.keys(files));
  const db = loadInContext(bytes);

  test("gives the same answers built in slices as built at once", () => {
    const whole = db.ZanthorSearch.createIndex(db.KeyString, db.KeyLink).buildAll();
    const sliced = db.ZanthorSearch.createIndex(db.KeyString, db.KeyLink);
    let slices = 1;
    while (!sliced.build(-Infinity)) slices++;
    assert.ok(slices > 2, `${slices} slices`);
    for (const query of ["heron", "wren pond", '"by the pond"', "page 3", "hero", "herron"]) {
      assert.deepEqual(JSON.parse(JSON.stringify(sliced.search(query, 0, 10))),
        JSON.parse(JSON.stringify(whole.search(query, 0, 10))), query);
    }
  });

  // A site of more entries than an open index first has room for, with
  // words frequent enough to be counted per page, and a few entries that
  // are no text.
  const manyStrings = [], manyLinks = [];
  for (let i = 0; i < 9000; i++) {
    const text = `entry ${i} of ${["heron", "wren", "teal"][i % 3]} ${i % 17 ? "by the pond" : "Footer line"}`;
    manyStrings.push(i % 300 === 0 ? `Page ${i / 300}` : i % 1000 === 500 ? null : text);
    manyLinks.push(`p${Math.floor(i / 300)}.htm`);
  }
  const sites = [
    ["the twelve pages", db.KeyString, db.KeyLink, {}],
    ["9,000 entries", manyStrings, manyLinks, { pageCountsFrom: 64 }],
  ];
  for (const [name, strings, linksOf, options] of sites) {
    test(`gives the same answers from entries added in pieces as from all at once: ${name}`, () => {
      const whole = db.ZanthorSearch.createIndex(strings, linksOf, options).buildAll();
      const open = db.ZanthorSearch.createIndex([], [], { ...options, open: true });
      let added = 0;
      while (added < strings.length) {
        for (let n = 1 + Math.floor(Math.random() * 700); n > 0 && added < strings.length; n--, added++) {
          open.add(strings[added], linksOf[added]);
        }
        // Built up to what has come, or less; never finished while open.
        assert.equal(open.build(Math.random() < 0.5 ? -Infinity : Infinity), false);
        const early = open.search("heron", 0, 10);
        assert.equal(early.complete, false);
        assert.ok(early.results.every((r) => linksOf.slice(0, added).includes(r.link)));
      }
      open.close();
      open.buildAll();
      assert.equal(open.finished, true);
      assert.equal(open.count, strings.length);
      // Also the last entries of pages (their neighbours), past the first room.
      for (const query of ["heron", "wren pond", '"by the pond"', "page 3", "hero", "herron", "footer", "entry 42", "entry 8999", "5099", "4500"]) {
        assert.deepEqual(JSON.parse(JSON.stringify(open.search(query, 0, 20))),
          JSON.parse(JSON.stringify(whole.search(query, 0, 20))), query);
      }
    });
  }

  test("ranks the same from counts per page as from positions", () => {
    // a.htm named twice, so that its positions are in two runs.
    const files2 = { ...files, "a.htm": "<title>Page A</title><p>heron heron pond</p>" };
    const mixed = loadInContext(buildIndexOf(files2, ["a.htm", ...Object.keys(files), "a.htm"]));
    const counted = mixed.ZanthorSearch.createIndex(mixed.KeyString, mixed.KeyLink, { pageCountsFrom: 1 }).buildAll();
    const positions = mixed.ZanthorSearch.createIndex(mixed.KeyString, mixed.KeyLink, { pageCountsFrom: Infinity }).buildAll();
    assert.ok(counted.pageCounts.length > 0 && positions.pageCounts.length === 0);
    for (const query of ["heron", "wren pond", "page", "her", "note 5"]) {
      assert.deepEqual(JSON.parse(JSON.stringify(counted.search(query, 0, 20))),
        JSON.parse(JSON.stringify(positions.search(query, 0, 20))), query);
    }
  });

  test("answers from the pages read so far while it is being built", () => {
    const index = db.ZanthorSearch.createIndex(db.KeyString, db.KeyLink);
    index.build(-Infinity);
    const early = index.search("heron", 0, 100);
    assert.equal(early.complete, false);
    assert.ok(early.pagesRead >= 1 && early.pagesRead < 12, `${early.pagesRead} pages read`);
    assert.ok(early.results.length >= 1 && early.results.every((r) => Number(r.link.slice(1, -4)) < early.pagesRead));
    index.buildAll();
    const late = index.search("heron", 0, 100);
    assert.equal(late.complete, true);
    assert.equal(late.total, 12);
  });

  test("finds the right texts where entries are missing or hold no words, read or being read", () => {
    // Then enough entries that the first slice leaves some unread.
    const strings = ["Page A", "alpha one", undefined, "", "--", "Page B", "two alpha", null, "alpha three", "Page C", "beta", ...Array(40).fill("more")];
    const linksOf = ["a", "a", "a", "a", "a", "b", "b", "b", "a", 42, "c", ...Array(40).fill("d")];
    const texts = (index) => JSON.parse(JSON.stringify(index.rank("alpha").pages.map((page) => index.entriesFor(index.rank("alpha").plan, page).map((e) => e.text))));
    const whole = db.ZanthorSearch.createIndex(strings, linksOf).buildAll();
    assert.deepEqual(texts(whole).sort(), [["alpha one", "alpha three"], ["two alpha"]]);
    const reading = db.ZanthorSearch.createIndex(strings, linksOf);
    reading.build(-Infinity);
    assert.ok(reading.next > 9 && reading.next < strings.length);
    assert.deepEqual(texts(reading).sort(), texts(whole).sort());
    assert.deepEqual(JSON.parse(JSON.stringify(links(whole.search("beta", 0, 10).results))), ["c"]);
  });

  test("reads every word and text as eachWord and string equality do, past the tables' first sizes", () => {
    // Words in every form (capitals, accents, folds that end in ASCII,
    // scripts without spaces), and more distinct words and texts than the
    // lookup tables first hold, so that they grow while being read.
    const forms = ["Éric eric ERIC", "Straße STRASSE strasse STRA\u1e9eE", "Łódź lodz \uff21\uff22\uff23 abc", "Donau\u00addampf donaudampf \u00ad", "naïve NAIVE", "x2 X2 2x", "漢字 かな", "a_b a-b"];
    const strings = [...forms];
    // Each word again in the next text: a word the tables lost would be
    // taken as new there.
    for (let i = 0; i < 20000; i++) strings.push(`w${i.toString(36)} Common ${i % 3 ? "Tail" : "tail"} w${(i - 1).toString(36)}`);
    // Texts equal in their words only, and one text on every page.
    strings.push("same, words", "same words", "same words");
    const linksOf = strings.map((_, i) => `p${i % 40}.htm`);
    for (let p = 0; p < 40; p++) {
      strings.push("Footer of every page");
      linksOf.push(`p${p}.htm`);
    }
    const { eachWord } = db.ZanthorSearch;
    const expected = new Map();
    for (const text of strings) eachWord(text, (start, end, word) => expected.set(word, (expected.get(word) || 0) + 1));
    const index = db.ZanthorSearch.createIndex(strings, linksOf).buildAll();
    assert.equal(index.terms.length, expected.size);
    for (const [word, count] of expected) assert.equal(index.termCount[index.termIds.get(word)], count, word);
    assert.equal(index.tokenCount, [...expected.values()].reduce((a, b) => a + b));
    const footer = strings.length - 1;
    assert.equal(index.boilerplate[footer], 1);
    assert.equal(index.boilerplate.reduce((a, b) => a + b), 40);
  });

  test("takes the most frequent words a typed start begins, read or being read", () => {
    const words = Array.from({ length: 60 }, (_, i) => `zeta${String(i).padStart(2, "0")}`);
    // zeta00 once, zeta01 twice, ...: the most frequent are the last ones.
    const strings = ["Page Z", ...words.map((word, i) => Array(i + 1).fill(word).join(" "))];
    const index = db.ZanthorSearch.createIndex(strings, strings.map(() => "z.htm")).buildAll();
    // Of a start of two characters, the 50 most frequent; of a longer one,
    // whose words are rarer, all of them; and all of them after the words
    // of a phrase, which few follow.
    const variants = index.plan("ze").parts[0].choices[0].terms;
    assert.equal(variants.length, 50);
    assert.deepEqual([...variants].sort(), words.slice(10));
    assert.deepEqual([...index.plan("zet").parts[0].choices[0].terms].sort(), words);
    const withPhrase = db.ZanthorSearch.createIndex([...strings, "Page Y", "keep zeta00"], [...strings.map(() => "z.htm"), "y.htm", "y.htm"]).buildAll();
    assert.deepEqual(Array.from(withPhrase.search("keep-ze", 0, 10).results, (r) => r.link), ["y.htm"]);
    // Read a slice at a time: the first 32 entries (zeta00 to zeta30), of
    // which fewer variants are taken while reading.
    const reading = db.ZanthorSearch.createIndex(strings, strings.map(() => "z.htm"));
    reading.build(-Infinity);
    assert.equal(reading.next, 32);
    assert.deepEqual([...reading.plan("zet").parts[0].choices[0].terms].sort(), words.slice(23, 31));
  });

  // More tokens than the lists are laid out for in one piece, so that
  // queries come between the pieces; pages whose entries follow one another
  // (their long words counted while the lists are laid out) or not. Two
  // new words in each entry, so that the numbers of the words asked for are
  // those of entries on pages without them.
  for (const [name, pageOf] of [["pages in one run each", (i) => Math.floor(i / 500)], ["pages interleaved", (i) => i % 7]]) {
    test(`gives only pages of the final answer while it is being built, slice by slice: ${name}`, () => {
      const strings = [], linksOf = [];
      for (let i = 0; i < 24000; i++) {
        const page = pageOf(i);
        strings.push(i % 500 === 0 ? `Page ${page}` : `entry ${i} ${i + 50000} of ${["heron", "wren", "teal"][page % 3]} by the ${page % 2 ? "lake" : "pond"} ${i % 9 || page % 4 ? "" : "reeds"}`);
        linksOf.push(`p${page}.htm`);
      }
      const queries = ["heron", "teal", "wren", "lake", "reeds", "heron pond", '"the pond"', "pond teal", "entry 4242", "4243 ", "ree"];
      const whole = db.ZanthorSearch.createIndex(strings, linksOf, { pageCountsFrom: 64 }).buildAll();
      const final = new Map(queries.map((q) => [q, new Set(whole.rank(q).pages.map((p) => whole.pageLinks[p]))]));
      assert.ok([...final.values()].every((pages) => pages.size > 0 && pages.size < whole.pageCount()));
      const index = db.ZanthorSearch.createIndex(strings, linksOf, { pageCountsFrom: 64 });
      const seen = new Set();
      for (let slice = 0, done = false; !done; slice++) {
        done = index.build(-Infinity);
        const phase = index.next < index.count ? "reading" : !index.listsReady ? "laying out" : !index.finished ? "counting" : "finished";
        if (phase === "reading" && slice % 64 !== 0) continue;
        seen.add(phase);
        for (const query of queries) {
          const got = Array.from(index.search(query, 0, 1000).results, (r) => r.link);
          const extra = got.filter((link) => !final.get(query).has(link));
          assert.deepEqual(extra, [], `${query}, slice ${slice}, ${phase}`);
        }
      }
      assert.deepEqual([...seen].sort(), ["counting", "finished", "laying out", "reading"]);
    });
  }

  test("answers a query asked again once finished from the finished index", () => {
    // More tokens than the finish lays out in one piece, so that it stops
    // half-way; and more words that "zet" begins than are taken while
    // reading.
    const words = Array.from({ length: 60 }, (_, i) => `zeta${String(i).padStart(2, "0")}`);
    const strings = ["Page Z", ...words.map((word, i) => Array(i + 1).fill(word).join(" "))];
    for (let i = 0; i < 9000; i++) strings.push(`filler ${i} of the text on this page`);
    const linksOf = strings.map((_, i) => `p${i % 7}.htm`);
    const whole = db.ZanthorSearch.createIndex(strings, linksOf).buildAll();
    const index = db.ZanthorSearch.createIndex(strings, linksOf);
    while (index.next < index.count || index.finishAt < index.count) index.build(-Infinity);
    assert.equal(index.build(-Infinity), false, "the finish did not stop half-way");
    const during = index.search("zet", 0, 10);
    index.buildAll();
    assert.notDeepEqual(JSON.parse(JSON.stringify(during)), JSON.parse(JSON.stringify(whole.search("zet", 0, 10))));
    assert.deepEqual(JSON.parse(JSON.stringify(index.search("zet", 0, 10))), JSON.parse(JSON.stringify(whole.search("zet", 0, 10))));
  });

  const repeatCases = [
    // a query whose parts come again, the query of each once
    ["heron ".repeat(400), "heron "],
    ["wren pond wren pond pond ", "wren pond "],
    ['"by the pond" '.repeat(300), '"by the pond" '],
    ["the-pond note the-pond ", "the-pond note "],
  ];
  for (const [query, once] of repeatCases) {
    test(`reads a part that comes again once: ${JSON.stringify(query.slice(0, 30))}`, () => {
      const index = db.ZanthorSearch.createIndex(db.KeyString, db.KeyLink).buildAll();
      assert.deepEqual(JSON.parse(JSON.stringify(index.search(query, 0, 20)).replaceAll(JSON.stringify(query), '"Q"')),
        JSON.parse(JSON.stringify(index.search(once, 0, 20)).replaceAll(JSON.stringify(once), '"Q"')));
    });
  }

  test("keeps a word that comes again within a phrase, and finds the pages of a query of many words", () => {
    const index = db.ZanthorSearch.createIndex(db.KeyString, db.KeyLink).buildAll();
    assert.equal(index.search('"pond pond"', 0, 20).total, 0);
    // More parts than are looked for close together: still every word on
    // every page found, and the words marked.
    const words = Array.from({ length: 40 }, (_, i) => String(i)).join(" ");
    const result = index.search(`${words} "page 7" pond `, 0, 20);
    assert.deepEqual(Array.from(result.results, (r) => r.link), ["p7.htm"]);
    assert.ok(result.results[0].snippets.length > 0 && result.results[0].snippets.every((s) => s.hits.length > 0));
  });

  test("gives ten at a time, and the rest from an offset", () => {
    const index = db.ZanthorSearch.createIndex(db.KeyString, db.KeyLink).buildAll();
    const first = index.search("pond", 0, 10);
    const rest = index.search("pond", 10, 10);
    assert.equal(first.total, 12);
    assert.equal(first.results.length, 10);
    assert.equal(rest.results.length, 2);
    assert.equal(new Set([...first.results, ...rest.results].map((r) => r.link)).size, 12);
    for (const result of first.results) {
      assert.ok(result.snippets.length >= 1 && result.snippets.length <= 3);
      for (const snippet of result.snippets) {
        assert.ok(snippet.hits.length > 0);
        for (const [start, end] of snippet.hits) assert.equal(snippet.text.slice(start, end).toLowerCase(), "pond");
      }
    }
  });
});

describe("a page that is one long text", () => {
  // Words all different, so that each is found in one place, in a text
  // far longer than a passage; a character reference before them, so
  // that the text as the reader sees it is shorter than as written.
  const count = 30000;
  const words = Array.from({ length: count }, (_, n) => `w${n}`);
  const db = loadInContext(buildIndexOf({
    "long.htm": `<title>Long</title><p>Fish &amp; chips ${words.join(" ")} end</p>`,
  }, ["long.htm"]));
  const index = db.ZanthorSearch.createIndex(db.KeyString, db.KeyLink).buildAll();
  const text = `Fish & chips ${words.join(" ")} end`;

  const cases = [
    // query, the words marked, whether text is left out before and after
    ["fish", ["Fish"], false, true],
    ["w0", ["w0"], false, true],
    ["w1023", ["w1023"], true, true],
    ["w1024", ["w1024"], true, true],
    ["w1025", ["w1025"], true, true],
    ["w20000", ["w20000"], true, true],
    ['"w5000 w5001"', ["w5000", "w5001"], true, true],
    [`w${count - 1}`, [`w${count - 1}`], true, false],
    ["end", ["end"], true, false],
  ];
  for (const [query, hits, before, after] of cases) {
    test(`shows the passage around ${query}, cut from the text where it stands`, () => {
      const found = JSON.parse(JSON.stringify(index.search(query, 0, 10)));
      assert.equal(found.total, 1);
      const snippet = found.results[0].snippets[0];
      assert.deepEqual(snippet.hits.map(([start, end]) => snippet.text.slice(start, end)), hits);
      assert.deepEqual([snippet.before, snippet.after], [before, after]);
      assert.ok(snippet.text.length <= 240, snippet.text);
      // A piece of the text as it stands, its first mark on a whole word.
      const at = text.indexOf(snippet.text);
      assert.ok(at >= 0, snippet.text);
      assert.equal(/^\w+/.exec(text.slice(at + snippet.hits[0][0]))[0], hits[0]);
    });
  }
});

describe("the search worker's answers once the index is built", () => {
  const workerSource = fs.readFileSync(path.join(__dirname, "..", "..", "examples", "search-worker.js"), "utf8");

  // Queries sent together, as they reach a worker busy with an answer: the
  // queries answered, with the ids of their answers.
  const cases = [
    // name, [query, offset] sent in turn, those answered
    ["letters typed on", [["z", 0], ["ze", 0], ["zeb", 0]], [["zeb", 0, 3]]],
    ["one query", [["quince", 0]], [["quince", 0, 1]]],
    ["a list and more of it", [["zebra", 0], ["zebra", 10]], [["zebra", 0, 1], ["zebra", 10, 2]]],
    ["more of a list, then another query", [["zebra", 10], ["zebu", 0]], [["zebu", 0, 2]]],
    ["a query typed on after more of a list", [["zebra", 10], ["zebu", 0], ["zebus", 0]], [["zebus", 0, 3]]],
  ];
  for (const [name, sent, answered] of cases) {
    test(`answers only what the page still wants: ${name}`, async () => {
      const posted = [];
      const worker = vm.createContext({ self: { postMessage: (message) => posted.push(message) }, performance, setTimeout });
      vm.runInContext(workerSource, worker);
      worker.index = { finished: true, search: (query, offset) => ({ query, offset }) };
      sent.forEach(([query, offset], i) => worker.self.onmessage({ data: { type: "query", id: i + 1, query, offset, limit: 10 } }));
      await new Promise((resolve) => setTimeout(resolve, 10));
      assert.deepEqual(posted.map((found) => [found.query, found.offset, found.id]), answered);
    });
  }
});

describe("the search worker's reading of database.js", () => {
  const workerSource = fs.readFileSync(path.join(__dirname, "..", "..", "examples", "search-worker.js"), "utf8");
  const worker = vm.createContext({ self: {}, performance });
  vm.runInContext(workerSource, worker);

  // Reads `text` cut into the pieces that `cuts` (rising offsets) mark, as
  // the worker reads database.js while it arrives.
  function readInPieces(text, cuts) {
    const read = { head: null, strings: [], links: [] };
    const lines = new worker.LineReader((head) => {
      read.head = head;
      return (string, link) => {
        read.strings.push(string);
        read.links.push(link);
      };
    });
    let from = 0;
    for (const cut of cuts) {
      lines.take(text.slice(from, cut));
      from = cut;
    }
    lines.end(text.slice(from));
    return { ...read, form: lines.form, cut: lines.cut, tail: lines.tail.join("") };
  }

  // Cuttings of a text: none, at every character, and at random places.
  function cuttings(text) {
    const random = (count) => Array.from({ length: count }, () => Math.floor(Math.random() * text.length)).sort((a, b) => a - b);
    return [[], Array.from({ length: text.length }, (_, i) => i), random(3), random(40), random(400)];
  }

  test("reads the entries exactly as running the file does, however the file is cut", () => {
    const bytes = buildIndexOf({
      "a b.htm": "<title>Quotes \"and\" 'marks'</title><p>C:\\Sites\\Quince\\</p><p>\\\\server\\share</p>",
      "say \"hi\".htm": "<p>$RecordCount$ and $DataBase$ stay</p><p>caf&eacute; \u2028 line</p>",
      "back\\slash.htm": "<p>x\\</p>",
    }, ["a b.htm", "say \"hi\".htm", "back\\slash.htm"]);
    const text = bytes.toString("utf8");
    const run = loadInContext(bytes);
    for (const cuts of cuttings(text)) {
      const read = readInPieces(text, cuts);
      assert.equal(read.form, "after", `cut at ${cuts}`);
      assert.equal(read.cut, false);
      assert.deepEqual(read.strings, [...run.KeyString]);
      assert.deepEqual(read.links, [...run.KeyLink]);
      // The code around the entries is the template's, with no entry left
      // in it; the engine comes before them.
      assert.equal(read.head + read.tail, text.replace(/^Key(String|Link)\[[^\n]*\n/gm, ""));
      const head = vm.createContext({});
      vm.runInContext(read.head, head);
      assert.equal(typeof head.ZanthorSearch.createIndex, "function");
    }
  });

  const otherForms = [
    // name, the file, its form as read
    ["single quotes", "var KeyString = [];\nKeyString[0]= 'x';\r\nKeyLink[0]= 'a.htm';\r\n", "none"],
    ["no entries", "var KeyString = []; KeyString.push('x');\n", "none"],
    ["an escape other than \\\\", 'var KeyString = [];\nKeyString[0]= "a\\nb";\r\nKeyLink[0]= "a.htm";\r\n', "other"],
    ["a quotation mark in a text", 'KeyString[0]= "a"b";\r\nKeyLink[0]= "a.htm";\r\n', "other"],
    ["a link before its text", 'KeyLink[0]= "a.htm";\r\nKeyString[0]= "a";\r\n', "other"],
    ["a number out of turn", 'KeyString[0]= "a";\r\nKeyLink[0]= "a.htm";\r\nKeyString[2]= "b";\r\nKeyLink[2]= "a.htm";\r\n', "other"],
    ["a text without its link", 'KeyString[0]= "a";\r\nKeyLink[0]= "a.htm";\r\nKeyString[1]= "b";\r\nvar x;\n', "other"],
    ["no number", 'KeyString[]= "a";\r\nKeyLink[]= "a.htm";\r\n', "none"],
    ["entries then code", 'KeyString[0]= "a";\r\nKeyLink[0]= "a.htm";\r\nvar RecordCount = 1;\n', "after"],
  ];
  for (const [name, text, form] of otherForms) {
    test(`reads a file with ${name} as ${form === "after" ? "entries" : "to be run as a script"}`, () => {
      for (const cuts of cuttings(text)) assert.equal(readInPieces(text, cuts).form, form, `cut at ${cuts}`);
    });
  }

  // The indexer ends every entry line and writes a link after each text: a
  // file that stops otherwise was cut short. What came whole is read, and
  // the cut is told.
  const whole = 'KeyString[0]= "a";\r\nKeyLink[0]= "a.htm";';
  const cutFiles = [
    // name, the file
    ["before the last line's end", whole],
    ["between CR and LF", whole + "\r"],
    ["in a text", whole + '\r\nKeyString[1]= "b c'],
    ["in the word that begins a line", whole + "\r\nKeyStr"],
    ["after a text's number", whole + "\r\nKeyString[1]"],
    ["between a text and its link", whole + '\r\nKeyString[1]= "b";\r\n'],
    ["in a link", whole + '\r\nKeyString[1]= "b";\r\nKeyLink[1]= "b.h'],
  ];
  for (const [name, text] of cutFiles) {
    test(`reads the whole entries of a file cut ${name}, and tells the cut`, () => {
      for (const cuts of cuttings(text)) {
        const read = readInPieces(text, cuts);
        assert.deepEqual([read.form, read.cut, read.strings, read.links], ["entries", true, ["a"], ["a.htm"]], `cut at ${cuts}`);
      }
    });
  }
});
