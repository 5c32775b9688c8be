// The search page's worker: search.js starts it when the page is served
// over http(s), so that loading the index and searching it never hold up
// the page. It reads database.js itself and builds the index while the file
// arrives, and answers queries, also while the index is still being built
// (from what is ready by then).
//
// Messages in:  { type: "load", url, charset }
//               { type: "query", id, query, offset, limit }
// Messages out: { type: "progress", phase: "download" | "index", done, total }
//               { type: "results", id, ...what the engine's search() gives }
//               { type: "incomplete" } (database.js was cut short: some
//                 pages are missing), before any answer from the whole index
//               { type: "ready", pages }
//               { type: "error", message, final }
//
// It leaves performance marks of its steps (zanthor:worker, :engine,
// :last-byte, :entries, :ready), which the benchmark reads.
"use strict";

var SLICE_MS = 40;
var index = null;
var pending = null; // the latest query not yet answered from the index as it is now

function now() {
  return performance.now();
}

function mark(name) {
  if (typeof performance.mark === "function") performance.mark("zanthor:" + name);
}

mark("worker");

// The lines of database.js, read as they arrive (give each piece of text to
// take(), then call end()). The indexer writes its entries as lines
//   KeyString[7]= "text";  and  KeyLink[7]= "path";
// each ended by CRLF, numbered from 0 and in that order, in which a
// backslash is written doubled and no double quotation mark occurs. The
// template's code stands before and after them.
//
// When the first entry line comes, onEntries(head) is called with the code
// before it, and gives the function that takes each entry (text, link) as
// its line is read. `form` ends as "entries" or "after" (code follows them)
// when the whole file was in that form; "none" when it holds no entry line,
// "other" when its entries are in another form: the file is then to be run
// as a script. `tail` is the code after the entries. `cut` is set when the
// file ends inside an entry line or between a text and its link: it was cut
// short, and what came whole before that is read.
function LineReader(onEntries) {
  this.onEntries = onEntries;
  this.take_ = null; // the entry taker, once the entries have begun
  this.form = "none";
  this.cut = false;
  this.head = [];
  this.tail = [];
  this.rest = ""; // the start of a line not yet complete
  this.number = 0; // of the next entry line
  this.text = null; // the text of the entry whose link is next
  this.lastLink = null;
  this.lastLinkPlain = false; // whether it has no backslash
}

var FIRST_ENTRY = /^Key(String|Link)\[[0-9]+\]= "/m;

// The piece is read where it stands; only a line cut between two pieces is
// put together.
LineReader.prototype.take = function (piece) {
  var from = 0, cut;
  if (this.rest !== "") {
    from = piece.indexOf("\n") + 1;
    if (from === 0) {
      this.rest += piece;
      return;
    }
    this.lines(this.rest + piece.slice(0, from), 0, this.rest.length + from);
    this.rest = "";
  }
  cut = piece.lastIndexOf("\n") + 1;
  if (cut > from) this.lines(piece, from, cut);
  this.rest = piece.slice(Math.max(from, cut));
};

LineReader.prototype.end = function (piece) {
  var text;
  this.take(piece);
  text = this.rest; // the last line, if it has no end
  this.rest = "";
  if (this.form === "entries" && entryLike(text)) {
    // The indexer ends every entry line: the file stops inside the last.
    // The line is read if all of it came but its end, else left out.
    this.cut = true;
    this.lines(text + "\n", 0, text.length + 1);
    if (this.form !== "entries") {
      this.form = "entries";
      this.tail = [];
    }
  } else if (text !== "") {
    this.lines(text, 0, text.length);
  }
  if (this.form === "entries" && this.text !== null) {
    // A text whose link never came: the file stops between the two.
    this.text = null;
    this.cut = true;
  }
};

// Whether `text` begins as an entry line does, or is the start of one.
function entryLike(text) {
  return text !== "" && ("KeyString[".startsWith(text.slice(0, 10)) || "KeyLink[".startsWith(text.slice(0, 8)));
}

// Reads the lines of text[from, to), which ends at the end of a line.
LineReader.prototype.lines = function (text, from, to) {
  var at = from, first;
  if (this.form === "none") {
    first = text.slice(from, to).search(FIRST_ENTRY);
    if (first < 0) {
      this.head.push(text.slice(from, to));
      return;
    }
    first += from;
    this.head.push(text.slice(from, first));
    this.form = "entries";
    this.take_ = this.onEntries(this.head.join(""));
    at = first;
  }
  if (this.form === "entries") at = this.entries(text, at, to);
  if (this.form === "after" && at < to) this.tail.push(text.slice(at, to));
};

// A copy of `piece`, a part of a larger text, that does not keep that text
// in memory (a string cut from another may share its memory): a chunk of
// database.js is mostly line numbers and repeated links, and the texts
// kept are a small part of it.
function own(piece) {
  return piece.length < 13 ? piece : (" " + piece).slice(1);
}

function digitsAt(text, at) {
  var c = text.charCodeAt(at);
  return c >= 48 && c <= 57;
}

// Reads entry lines of text[at, to) up to the first line that is none, and
// gives where that line begins. A line that begins like an entry but breaks
// the form, or an entry out of its place, makes the form "other".
LineReader.prototype.entries = function (text, at, to) {
  var isString, open, i, number, start, end, value, close, last;
  while (at < to) {
    isString = text.startsWith("KeyString[", at);
    if (!isString && !text.startsWith("KeyLink[", at)) {
      if (this.text !== null) return this.other(); // a text without its link
      this.form = "after";
      return at;
    }
    end = text.indexOf("\n", at);
    if (end < 0) return this.other(); // the file's last line, without its end
    open = at + (isString ? 10 : 8);
    for (i = open, number = 0; i < end && i - open < 10 && digitsAt(text, i); i++) number = number * 10 + text.charCodeAt(i) - 48;
    if (i === open || !text.startsWith("]= \"", i)) return this.other();
    start = i + 4;
    close = end;
    if (text.charCodeAt(close - 1) === 13) close--;
    if (close - start < 2 || text.charCodeAt(close - 1) !== 59 || text.charCodeAt(close - 2) !== 34) return this.other();
    // A page's entries follow one another: their links are one string, which
    // is not cut out again. (Only one with no backslash: the line has them
    // doubled.)
    last = this.lastLink;
    if (!isString && this.lastLinkPlain && close - 2 - start === last.length && text.startsWith(last, start) && number === this.number && this.text !== null) {
      this.take_(this.text, last);
      this.text = null;
      this.number++;
      at = end + 1;
      continue;
    }
    value = text.slice(start, close - 2);
    if (value.indexOf("\"") >= 0) return this.other();
    if (value.indexOf("\\") >= 0) {
      if (value.replace(/\\\\/g, "").indexOf("\\") >= 0) return this.other();
      value = value.replace(/\\\\/g, "\\");
    }
    // KeyString[n], then KeyLink[n], then KeyString[n + 1]...
    if (number !== this.number || isString !== (this.text === null)) return this.other();
    if (isString) {
      this.text = own(value);
    } else {
      if (value === this.lastLink) value = this.lastLink;
      else value = own(value);
      this.lastLink = value;
      this.lastLinkPlain = value.indexOf("\\") < 0;
      this.take_(this.text, value);
      this.text = null;
      this.number++;
    }
    at = end + 1;
  }
  return at;
};

LineReader.prototype.other = function () {
  this.form = "other";
  return Infinity;
};

// The engine, when the code `code` defines it; null when it does not (or
// cannot run alone).
function engineIn(code) {
  try {
    (0, eval)(code);
  } catch (error) {
    return null;
  }
  return typeof self.ZanthorSearch === "object" && self.ZanthorSearch ? self.ZanthorSearch : null;
}

function noEngine() {
  return new Error("database.js holds no search engine: build it with the template that comes with zanthor");
}

// While the index is being read, a query typed meanwhile is answered from
// what is read so far: at once, then again every ANSWER_EVERY_MS, so that
// the results fill in as the pages come; and once more when all is read.
// An answer that took long (from the many pages of a large site) waits
// BUILD_PER_ANSWER times as long before the next, so that answering takes
// at most a quarter of the time, and the index is still built as fast.
var ANSWER_EVERY_MS = 250;
var BUILD_PER_ANSWER = 3;
var answerTook = 0; // ms, the last answer from part of the index

// Builds the index until `deadline`, answers a query typed meanwhile when
// it is due, and says when the index is ready. True once it is.
function work(deadline) {
  var done = index.build(deadline), began;
  if (pending && (done || !(pending.answeredAt > now() - Math.max(ANSWER_EVERY_MS, BUILD_PER_ANSWER * answerTook)))) {
    began = now();
    answer(pending);
    pending.answeredAt = now();
    answerTook = pending.answeredAt - began;
    if (done) pending = null;
  }
  if (done) {
    mark("ready");
    self.postMessage({ type: "ready", pages: index.pageCount() });
  }
  return done;
}

var entriesMarked = false;

function markEntries() {
  if (!entriesMarked && index.next === index.count) {
    entriesMarked = true;
    mark("entries");
  }
}

function step() {
  var done;
  markEntries();
  done = work(now() + SLICE_MS);
  markEntries();
  if (done) return;
  self.postMessage({ type: "progress", phase: "index", done: index.progress(), total: 1 });
  setTimeout(step, 0);
}

// Whether the entries read, `count` of them, are fewer or more than the
// count the file gives after them. The template sets RecordCount to null
// before its entries and to their number after them: null still, the file
// stops short of that line. A file that gives no count is taken as whole.
function countDiffers(count) {
  var given = self.RecordCount;
  return given === null || (typeof given === "number" && given !== count);
}

async function load(url, charset) {
  var response, total, received = 0, told = 0, reader, part, decoder, lines, collected = null, head = "", fetched = false;
  try {
    response = await fetch(url);
    if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
    total = Number(response.headers.get("Content-Length")) || 0;
    if (response.headers.get("Content-Encoding")) total = 0; // the length of the compressed bytes
    decoder = new TextDecoder(charset || "utf-8");
    // The default template defines the engine before the entries: then the
    // index is built from the first entries on. A template that defines it
    // after them has its entries kept, and built once all are read.
    lines = new LineReader(function (code) {
      var engine = engineIn(code);
      head = code;
      if (engine) {
        mark("engine");
        index = engine.createIndex([], [], { open: true });
        return function (text, link) { index.add(text, link); };
      }
      collected = { strings: [], links: [] };
      return function (text, link) {
        collected.strings.push(text);
        collected.links.push(link);
      };
    });
    reader = response.body.getReader();
    for (;;) {
      part = await reader.read();
      if (part.done) break;
      received += part.value.length;
      lines.take(decoder.decode(part.value, { stream: true }));
      if (lines.form === "other") {
        reader.cancel();
        break;
      }
      if (index) work(now() + SLICE_MS);
      if (now() - told > 100) {
        told = now();
        self.postMessage({ type: "progress", phase: "download", done: received, total: total });
      }
    }
    fetched = true;
    if (lines.form !== "other") {
      mark("last-byte");
      lines.end(decoder.decode());
    }
    if (lines.form === "entries" || lines.form === "after") {
      if (index) {
        (0, eval)(lines.tail.join(""));
      } else {
        (0, eval)(head + lines.tail.join(""));
        if (typeof self.ZanthorSearch !== "object" || !self.ZanthorSearch) throw noEngine();
        index = self.ZanthorSearch.createIndex(collected.strings, collected.links);
      }
    } else {
      // Not in the indexer's form: run the whole file, as a page would,
      // read in the charset the page names (importScripts reads any script
      // as UTF-8).
      index = null;
      if (!charset || /^(utf-?8|unicode-1-1-utf-8)$/i.test(charset)) {
        importScripts(url);
      } else {
        response = await fetch(url);
        if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
        (0, eval)(new TextDecoder(charset).decode(await response.arrayBuffer()));
      }
      if (typeof self.ZanthorSearch !== "object" || !self.ZanthorSearch) throw noEngine();
      index = self.ZanthorSearch.createIndex(self.KeyString, self.KeyLink);
    }
    if (lines.cut || countDiffers(index.count)) self.postMessage({ type: "incomplete" });
    index.close();
    step();
  } catch (error) {
    // Once all of database.js came, a failure is its own: the page,
    // loading it again, would fail alike (`final`).
    self.postMessage({ type: "error", message: String((error && error.message) || error), final: fetched });
  }
}

function answer(message) {
  var found = index.search(message.query, message.offset, message.limit);
  found.type = "results";
  found.id = message.id;
  self.postMessage(found);
}

// Once the index is built, a query is answered in a task of its own, so
// that the queries typed while an answer is worked out (each letter, when
// a large index answers slowly) wait together, and only the last of them is
// answered: the page shows only the answer to what the box holds. A query
// for more of a list ("Show more", offset past 0) replaces none: the one
// before it is answered first.
var waiting = null;

function answerWaiting() {
  var message = waiting;
  waiting = null;
  if (message) answer(message);
}

function ask(message) {
  if (waiting && message.offset > 0) answerWaiting();
  if (!waiting) setTimeout(answerWaiting, 0);
  waiting = message;
}

self.onmessage = function (event) {
  var message = event.data;
  if (message.type === "load") {
    load(message.url, message.charset);
  } else if (message.type === "query") {
    if (index && index.finished) {
      ask(message);
    } else {
      // Answered between two slices of building, and again once built.
      pending = message;
    }
  }
};
