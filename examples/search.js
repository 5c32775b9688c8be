// The search box of a site indexed by zanthor. Put it where the box should
// appear, with database.js beside the page:
//
//   <script src="search.js"></script>
//
// It puts a search box and its result list where the script stands, unless
// the page already holds an element with the id "site-search", which then
// receives them. Nothing is loaded until the box is first focused or typed
// into (or the page is opened with ?q=...); then database.js is loaded and
// its index built without freezing the page: over http(s) in a Web Worker
// (search-worker.js, beside this file), which reads the entries as text
// and builds the index while they arrive;
// from file://, where browsers allow no worker, by running database.js as a
// script and building the index in short slices. A page that loads
// database.js itself before this script (the older two-line form) is
// searched in slices as well. What is typed meanwhile is kept, and answered
// from what is ready.
//
// Attributes of this script's tag: data-database="path/to/database.js"
// (default: database.js beside the page; its links are still taken from
// this page's folder, so zanthor is run there wherever database.js is put
// afterwards), data-charset="windows-1252" when
// the pages and so database.js are not UTF-8, data-autofocus to put the
// focus in the box at once (and so load at once).
//
// Results follow the text as it is typed, best first, ten at a time; the
// arrow keys move between the box and the result links, Enter in the box
// opens the first result, Escape goes back to the box (and then empties
// it), and "/" anywhere on the page brings the focus to the box.
//
// Entries are raw page text, so nothing of them is ever parsed as markup:
// every text goes into the page as a text node.
//
// Fixed points that tests and the benchmark rely on (keep them):
// - this page's files are all named search* (search.js, search-worker.js,
//   search.css, search.html); database.js is the only other file it needs;
// - the box is input#search-box (type=search) inside #site-search, which
//   carries data-state = "idle" (nothing loaded yet), "loading" or "ready"
//   (the whole index is searchable; set after any query typed meanwhile
//   has been answered from the whole index);
// - the results are ol.search-results, whose data-query is the box's value
//   whose results it shows, set once they are in the page; each result is
//   li.search-result holding a.search-link, whose href is the page's link,
//   in rank order;
// - the status line is #search-status.
(function () {
  "use strict";

  var PAGE_SIZE = 10;
  var INCOMPLETE = " The search index database.js is incomplete (cut short): some pages cannot be found.";
  var SLICE_MS = 20;
  // While the index is built, a query is answered from what is built so
  // far: at once, then again every ANSWER_EVERY_MS as more pages come, and
  // once more when all are built; an answer that took long waits
  // BUILD_PER_ANSWER times as long before the next, so that the index is
  // still built as fast on a large site (as the worker does).
  var ANSWER_EVERY_MS = 250;
  var BUILD_PER_ANSWER = 3;
  var script = document.currentScript;

  function option(name) {
    return script && script.hasAttribute(name) ? script.getAttribute(name) : null;
  }

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.appendChild(document.createTextNode(text));
    return node;
  }

  // A text of a page, which may be written right to left (Arabic, Hebrew)
  // on a page that is not: it takes the direction of its first letters
  // (`dir` "auto"), or the one given, apart from the text around it. A path
  // reads left to right, folder by folder, whatever its names are written
  // in.
  function pageText(node, dir) {
    node.dir = dir || "auto";
    return node;
  }

  // A link is a page path relative to where the index was built. One that
  // begins like a URL scheme ("javascript:", "mailto:") is a file name, so
  // it is kept relative; "#" and "?" are parts of the name, not of the URL,
  // and so is a space, which a browser would strip from either end of the
  // link (" javascript:..." would become a script to run, "a.htm " another
  // page). An absolute path given with two slashes ("//srv/www", as the
  // indexer writes it when run so) is one path, not a link to a host.
  // The indexer writes the page's bytes as they are but for a few, which it
  // percent-encodes in upper-case hex: '"' as %22, a backslash that is a
  // name byte as %5C, the control bytes as %01 to %1F and %7F. Those are
  // left for the browser to decode; every other "%" is the name's own
  // (a file "100%.htm" or "%41.htm"), written %25. A name that itself holds
  // one of those escapes ("x%22y.htm") cannot be told from the byte it
  // stands for: the format leaves it ambiguous, and it is read as the byte.
  var NAME_BYTE = /%(?!22|5C|0[1-9A-F]|1[0-9A-F]|7F)|[#? ]/g;

  function pageHref(link) {
    var href = link.replace(NAME_BYTE, function (c) { return c === "%" ? "%25" : encodeURIComponent(c); }).replace(/^\/{2,}/, "/");
    return /^[A-Za-z][A-Za-z0-9+.\-]*:/.test(href) ? "./" + href : href;
  }

  function plural(count, one, many) {
    return count + " " + (count === 1 ? one : many);
  }

  function megabytes(bytes) {
    return (bytes / 1048576).toFixed(bytes < 10485760 ? 1 : 0) + " MB";
  }

  // A passage with its marked words, as text nodes and <mark>s.
  function passage(snippet) {
    var item = pageText(element("li", "search-text")), at = 0, i;
    if (snippet.before) item.appendChild(document.createTextNode("\u2026"));
    for (i = 0; i < snippet.hits.length; i++) {
      item.appendChild(document.createTextNode(snippet.text.slice(at, snippet.hits[i][0])));
      item.appendChild(element("mark", "", snippet.text.slice(snippet.hits[i][0], snippet.hits[i][1])));
      at = snippet.hits[i][1];
    }
    item.appendChild(document.createTextNode(snippet.text.slice(at)));
    if (snippet.after) item.appendChild(document.createTextNode("\u2026"));
    return item;
  }

  function resultItem(result) {
    var item = element("li", "search-result"), link = element("a", "search-link"), texts, i;
    link.href = pageHref(result.link);
    link.appendChild(pageText(element("span", "search-title", result.title || result.link.replace(/^.*\//, ""))));
    // Kept apart also where no stylesheet sets them on lines of their own,
    // on the screen and in the link's name as read aloud.
    link.appendChild(document.createTextNode(" "));
    link.appendChild(pageText(element("span", "search-path", result.link), "ltr"));
    item.appendChild(link);
    if (result.snippets.length > 0) {
      texts = element("ul", "search-texts");
      for (i = 0; i < result.snippets.length; i++) texts.appendChild(passage(result.snippets[i]));
      item.appendChild(texts);
    }
    return item;
  }

  // The index, searched in a worker: answers come back by message.
  function workerEngine(worker, url, charset, events) {
    var asked = 0;
    worker.onmessage = function (event) {
      var message = event.data;
      if (message.type === "results") events.results(message);
      else if (message.type === "progress") events.progress(message);
      else if (message.type === "ready") events.ready(message.pages);
      else if (message.type === "incomplete") events.incomplete();
      else if (message.type === "error") events.failed(message.message, message.final === true);
    };
    worker.onerror = function (event) {
      event.preventDefault();
      events.failed(event.message || "the search worker did not start");
    };
    worker.postMessage({ type: "load", url: url, charset: charset });
    return {
      ask: function (query, offset, limit) {
        worker.postMessage({ type: "query", id: ++asked, query: query, offset: offset, limit: limit });
      },
    };
  }

  // Runs `work` as a task of its own soon, without the delay browsers add to
  // chained timers.
  var soon = (function () {
    var queue = [], channel;
    if (typeof MessageChannel !== "function") return function (work) { setTimeout(work, 0); };
    channel = new MessageChannel();
    channel.port1.onmessage = function () { queue.shift()(); };
    return function (work) {
      queue.push(work);
      channel.port2.postMessage(0);
    };
  })();

  // The index, built and searched on this page in slices.
  function pageEngine(events) {
    var index = null, pending = null, answerTook = 0;
    // The results are put in the page in a task of their own, so that
    // searching and drawing do not add up to one long task.
    function answer(request, then) {
      var began = performance.now(), found = index.search(request.query, request.offset, request.limit);
      answerTook = performance.now() - began;
      soon(function () {
        events.results(found);
        if (then) then();
      });
    }
    function step() {
      var done = index.build(performance.now() + SLICE_MS);
      events.progress({ phase: "index", done: index.progress(), total: 1 });
      if (pending && (done || !(pending.answeredAt > performance.now() - Math.max(ANSWER_EVERY_MS, BUILD_PER_ANSWER * answerTook)))) {
        // Answered in a task of its own, so that no task runs long.
        var request = pending;
        request.answeredAt = performance.now();
        if (done) pending = null;
        soon(function () {
          answer(request, function () {
            if (done) events.ready(index.pageCount());
            else soon(step);
          });
        });
        return;
      }
      if (done) events.ready(index.pageCount());
      else soon(step);
    }
    return {
      start: function () {
        if (typeof ZanthorSearch !== "object" || typeof KeyString === "undefined" || typeof KeyLink === "undefined") {
          events.failed("database.js holds no search index");
          return;
        }
        index = ZanthorSearch.createIndex(KeyString, KeyLink);
        // The count the template writes after the entries (null before
        // them) tells a file cut short from a whole one.
        if (typeof RecordCount !== "undefined" &&
          (RecordCount === null || (typeof RecordCount === "number" && RecordCount !== KeyString.length))) events.incomplete();
        soon(step);
      },
      ask: function (query, offset, limit) {
        var request = { query: query, offset: offset, limit: limit };
        if (index && index.finished) answer(request);
        else pending = request;
      },
    };
  }

  function build(container) {
    var form = element("form", "search-form"),
      label = element("label", "search-label", "Search this site"),
      box = element("input", "search-box"),
      status = element("p", "search-status"),
      list = element("ol", "search-results"),
      more = element("button", "search-more-button"),
      engine = null,
      // What the list shows: the query, how many of its pages (the first
      // `count`), of how many, and whether from the whole index.
      shown = { query: null, count: 0, total: 0, complete: false },
      // The count of the list when "Show more" was last asked, until its
      // answer comes (-1: none awaited).
      moreAskedAt = -1,
      // The query whose first result Enter is to open once its answer
      // comes (null: none).
      openFirst = null,
      // Where the visitor was when a result was followed, if the page is
      // opened again by Back: { query, count, at, href, scroll } (see
      // followed), until its answer from the whole index is drawn or the
      // visitor does something else.
      back = null,
      pageCount = 0,
      // database.js was cut short: some pages are not searched.
      incomplete = false,
      progressText = "",
      databaseUrl = new URL(option("data-database") || "database.js", document.baseURI).href,
      charset = option("data-charset"),
      scheduled = false;

    form.setAttribute("role", "search");
    box.type = "search";
    box.id = "search-box";
    box.autocomplete = "off";
    box.spellcheck = false;
    box.placeholder = "Type a word or two";
    label.htmlFor = box.id;
    status.id = "search-status";
    status.className = "search-status";
    status.setAttribute("role", "status");
    list.setAttribute("aria-label", "Search results");
    more.type = "button";
    more.hidden = true;
    form.appendChild(label);
    form.appendChild(box);
    container.appendChild(form);
    container.appendChild(status);
    container.appendChild(list);
    container.appendChild(more);
    container.setAttribute("data-state", "idle");

    // The status is read aloud when it changes, but for the figures of the
    // load's progress and the answers again to a query while the index is
    // still read (`quiet`): those come several times a second and would
    // drown what is typed.
    function setStatus(text, kind, quiet) {
      status.setAttribute("aria-live", quiet ? "off" : "polite");
      status.className = "search-status" + (kind ? " search-" + kind : "");
      status.textContent = text;
    }

    function state() {
      return container.getAttribute("data-state");
    }

    function idleStatus(quiet) {
      if (state() === "ready") setStatus("Search " + plural(pageCount, "page", "pages") + " of this site." + (incomplete ? INCOMPLETE : ""), incomplete ? "problem" : "");
      else if (state() === "loading") setStatus(progressText || "Loading the search index\u2026", "loading", quiet);
      else setStatus("Type to search this site.");
    }

    function clear() {
      while (list.firstChild) list.removeChild(list.firstChild);
      more.hidden = true;
      list.removeAttribute("data-query");
      shown = { query: null, count: 0, total: 0, complete: false };
      moreAskedAt = -1;
      openFirst = null;
    }

    var events = {
      progress: function (message) {
        if (message.phase === "download") {
          progressText = "Loading the search index: " + megabytes(message.done) +
            (message.total ? " of " + megabytes(message.total) : "") + "\u2026";
        } else {
          progressText = "Reading the search index: " + Math.floor(message.done * 100) + "%\u2026";
        }
        if (!/\S/.test(box.value) || !list.firstChild) idleStatus(true);
      },
      incomplete: function () {
        incomplete = true;
      },
      ready: function (pages) {
        pageCount = pages;
        container.setAttribute("data-state", "ready");
        if (!/\S/.test(box.value)) idleStatus();
      },
      // `final`: database.js came but is not an index that can be read
      // (cut short in its code, or from another template); loading it on
      // the page would fail alike.
      failed: function (message, final) {
        if (engine && engine.fallback && !final) {
          engine = null;
          startOnPage();
          return;
        }
        container.setAttribute("data-state", "idle");
        clear();
        setStatus(final ? "The search index database.js did not load: it is damaged or incomplete, so this site cannot be searched yet. (" + message + ")"
          : "The search index database.js is missing or did not load, so this site cannot be searched yet. (" + message + ")", "problem");
        box.disabled = true;
      },
      results: function (found) {
        if (found.query !== box.value) return; // typed on since
        render(found);
      },
    };

    // An answer from offset 0 replaces the list; one from further on is
    // appended only where it continues the list shown, from the whole index
    // (whose answers do not change). Any other is for rows no longer asked
    // for (a second click on "Show more", or an answer given again while
    // the index is read) and is dropped, so that each page is listed once.
    function render(found) {
      var i, note = "", items = document.createDocumentFragment(), again = found.query === shown.query && !found.complete,
        moreFocused = document.activeElement === more, shownBefore = shown.count,
        // The result that has the focus, if the list is drawn again.
        focusedAt = found.offset === 0 ? indexOfLink(document.activeElement) : -1,
        focusedHref = focusedAt >= 0 ? document.activeElement.getAttribute("href") : null;
      if (found.offset !== 0 && !(found.query === shown.query && found.offset === shown.count && shown.complete)) return;
      if (found.corrections.length > 0) {
        note = " Nothing has " + found.corrections.map(function (pair) {
          return "\u201c" + pair[0] + "\u201d, so \u201c" + pair[1] + "\u201d is shown";
        }).join("; ") + ".";
      }
      if (!found.complete) note += " Still reading the index (" + plural(found.pagesRead, "page", "pages") + " so far)\u2026";
      else if (incomplete) note += INCOMPLETE;
      if (found.total === 0) {
        setStatus("No results for \u201c" + found.query.replace(/^\s+|\s+$/g, "") + "\u201d." + note, "none", again);
      } else {
        setStatus(plural(found.total, "page", "pages") + " found." + note, found.corrections.length ? "corrected" : "", again);
      }
      // Built apart and put in at once: one layout, not one per result.
      for (i = 0; i < found.results.length; i++) items.appendChild(resultItem(found.results[i]));
      if (found.offset === 0) list.replaceChildren(items);
      else list.appendChild(items);
      if (focusedAt >= 0) refocus(focusedHref, focusedAt, true);
      shown = { query: found.query, count: found.offset + found.results.length, total: found.total, complete: found.complete };
      moreAskedAt = -1;
      more.hidden = shown.count >= shown.total;
      // The first of the rows "Show more" brought takes the focus when the
      // button it was on goes (nothing is left to show), so that the
      // keyboard goes on from there and not from the top of the page.
      if (moreFocused && more.hidden) refocus(null, shownBefore);
      if (!more.hidden) more.textContent = "Show " + Math.min(PAGE_SIZE, shown.total - shown.count) + " more of " + (shown.total - shown.count);
      list.setAttribute("data-query", found.query);
      if (back && found.complete && found.query === back.query) returned();
      if (openFirst !== null && found.offset === 0) {
        if (openFirst === found.query) openFirstResult();
        openFirst = null;
      }
    }

    // When a result is followed, where the visitor is goes with the page's
    // entry in the history: a browser that keeps no copy of the page for
    // Back loads it again, with only the query in its address. A result
    // opened by Enter in the box leaves the focus in the box.
    function followed(link) {
      var fromBox = document.activeElement === box;
      try {
        history.replaceState({ searchBack: { query: shown.query, count: shown.count, at: fromBox ? -1 : indexOfLink(link),
          href: fromBox ? null : link.getAttribute("href"), scroll: window.pageYOffset } }, "");
      } catch (e) { /* Back shows the first results */ }
    }

    // Opened again by Back: the focus on the result followed, and the page
    // scrolled as it was.
    function returned() {
      if (document.activeElement === box || document.activeElement === document.body) refocus(back.href, back.at);
      window.scrollTo(window.pageXOffset, back.scroll);
      back = null;
    }

    // A result that had the focus keeps it when the list is drawn again
    // (as it is while the index is read): the same page's link where it is
    // still listed, else the one in its place, else the box. With `still`,
    // the page is not scrolled to it: the visitor may have scrolled away
    // from the result since it took the focus.
    function refocus(href, at, still) {
      var all = links(), i;
      for (i = 0; i < all.length; i++) {
        if (all[i].getAttribute("href") === href) {
          all[i].focus(still ? { preventScroll: true } : undefined);
          return;
        }
      }
      focusLink(all.length > 0 ? at : -1, still);
    }

    function openFirstResult() {
      var all = links();
      if (all.length > 0) all[0].click();
    }

    function startOnPage() {
      var tag;
      engine = pageEngine(events);
      if (typeof KeyString !== "undefined" && typeof ZanthorSearch === "object") {
        engine.start();
        ask();
        return;
      }
      tag = document.createElement("script");
      tag.src = databaseUrl;
      // Read as UTF-8 unless told otherwise, as the worker reads it: left to
      // the browser, a file from disk would be read in the encoding of this
      // page, which without a <meta charset> is a legacy one.
      tag.charset = charset || "utf-8";
      tag.onload = function () {
        engine.start();
        ask();
      };
      tag.onerror = function () { events.failed(databaseUrl + " did not load"); };
      document.head.appendChild(tag);
    }

    // Loads the index, the first time only.
    function load() {
      var worker;
      if (state() !== "idle" || box.disabled) return;
      container.setAttribute("data-state", "loading");
      idleStatus();
      if (typeof KeyString === "undefined" && typeof Worker === "function" && /^https?:$/.test(location.protocol)) {
        try {
          worker = new Worker(new URL("search-worker.js", script && script.src ? script.src : document.baseURI).href);
          engine = workerEngine(worker, databaseUrl, charset, events);
          engine.fallback = true;
          ask();
          return;
        } catch (e) { /* no worker here: on the page, then */ }
      }
      startOnPage();
    }

    function ask() {
      if (!engine) return;
      if (!/\S/.test(box.value)) {
        clear();
        idleStatus();
        return;
      }
      engine.ask(box.value, 0, back ? Math.max(back.count, PAGE_SIZE) : PAGE_SIZE);
    }

    // Asked (and kept in the address) after the next paint, so that the
    // letter typed shows at once.
    function update() {
      back = null;
      load();
      if (scheduled) return;
      scheduled = true;
      requestAnimationFrame(function () {
        setTimeout(function () {
          scheduled = false;
          remember(box.value);
          ask();
        }, 0);
      });
    }

    // The query is kept in the address, so that Back from a result returns
    // to the same results; a page opened from file:// may not allow that.
    // The rest of the address is the page's own (the box may stand on any
    // page of the site): its other parameters and its #fragment stay.
    function remember(query) {
      var others = location.search.replace(/^\?/, "").split("&").filter(function (part) {
        return part !== "" && !/^q(=|$)/.test(part);
      });
      if (query) others.push("q=" + encodeURIComponent(query));
      try {
        history.replaceState(null, "", location.pathname + (others.length ? "?" + others.join("&") : "") + location.hash);
      } catch (e) { /* the results still show */ }
    }

    function links() {
      return list.getElementsByTagName("a");
    }

    function focusLink(index, still) {
      var all = links(), how = still ? { preventScroll: true } : undefined;
      if (index < 0) box.focus(how);
      else if (all.length > 0) all[Math.min(index, all.length - 1)].focus(how);
    }

    function indexOfLink(node) {
      var all = links(), i;
      for (i = 0; i < all.length; i++) if (all[i] === node) return i;
      return -1;
    }

    box.addEventListener("focus", load);
    box.addEventListener("input", update);
    // The next pages: from the whole index, those after the ones shown;
    // while it is read, the list again from the start, one page of results
    // longer (an index still being read may rank the pages shown
    // otherwise by then). Asked once until the answer comes.
    more.addEventListener("click", function () {
      if (!engine || shown.query !== box.value || shown.count >= shown.total || moreAskedAt === shown.count) return;
      moreAskedAt = shown.count;
      if (shown.complete) engine.ask(box.value, shown.count, PAGE_SIZE);
      else engine.ask(box.value, 0, shown.count + PAGE_SIZE);
    });
    // Enter opens the first result of the query in the box: at once when
    // the list shows its answer, else once that answer comes (unless the
    // text changes meanwhile).
    form.addEventListener("submit", function (event) {
      event.preventDefault();
      if (!/\S/.test(box.value)) return;
      if (list.getAttribute("data-query") === box.value) openFirstResult();
      else openFirst = box.value;
    });
    box.addEventListener("keydown", function (event) {
      if (event.key === "ArrowDown" || event.key === "Down") {
        event.preventDefault();
        focusLink(0);
      } else if ((event.key === "Escape" || event.key === "Esc") && box.value !== "") {
        event.preventDefault();
        box.value = "";
        update();
      }
    });
    list.addEventListener("click", function (event) {
      var link = event.target.closest ? event.target.closest("a") : null;
      if (link && indexOfLink(link) >= 0) followed(link);
    });
    list.addEventListener("keydown", function (event) {
      var at = indexOfLink(event.target);
      if (at < 0) return;
      if (event.key === "ArrowDown" || event.key === "Down") {
        event.preventDefault();
        focusLink(at + 1);
      } else if (event.key === "ArrowUp" || event.key === "Up") {
        event.preventDefault();
        focusLink(at - 1);
      } else if (event.key === "Escape" || event.key === "Esc") {
        event.preventDefault();
        box.focus();
      }
    });
    document.addEventListener("keydown", function (event) {
      var target = event.target, tag = target && target.tagName;
      if (event.key !== "/" || event.ctrlKey || event.altKey || event.metaKey) return;
      if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || (target && target.isContentEditable)) return;
      event.preventDefault();
      box.focus();
      box.select();
    });

    var asked = /(?:^\?|&)q=([^&]*)/.exec(location.search);
    if (asked) {
      try {
        box.value = decodeURIComponent(asked[1].replace(/\+/g, " "));
      } catch (e) { /* a malformed address: start empty */ }
    }
    try {
      back = history.state && history.state.searchBack;
    } catch (e) { /* none kept */ }
    if (!back || back.query !== box.value || typeof back.count !== "number" || typeof back.scroll !== "number") back = null;
    else {
      // Scrolling or a key meanwhile is the visitor's own choice of place.
      ["wheel", "touchstart", "keydown", "mousedown"].forEach(function (type) {
        document.addEventListener(type, function () { back = null; }, { once: true, passive: true });
      });
    }
    idleStatus();
    if (option("data-autofocus") !== null) box.focus();
    if (/\S/.test(box.value)) load();
  }

  function start() {
    var container = document.getElementById("site-search");
    if (!container) {
      container = element("div", "site-search");
      container.id = "site-search";
      if (script && script.parentNode && script.parentNode !== document.head) {
        script.parentNode.insertBefore(container, script);
      } else {
        document.body.appendChild(container);
      }
    }
    if (!/(^|\s)site-search(\s|$)/.test(container.className)) container.className += (container.className ? " " : "") + "site-search";
    build(container);
  }

  if (document.body) start();
  else document.addEventListener("DOMContentLoaded", start);
})();
