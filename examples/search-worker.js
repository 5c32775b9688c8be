// The search page's worker: search.js starts it when the page is served
// over http(s), so that loading the index and searching it never hold up
// the page. It reads database.js itself, builds the index in slices and
// answers queries, also while the index is still being built (from what is
// ready by then).
//
// Messages in:  { type: "load", url, charset }
//               { type: "query", id, query, offset, limit }
// Messages out: { type: "progress", phase: "download" | "index", done, total }
//               { type: "results", id, ...what the engine's search() gives }
//               { type: "ready", pages }
//               { type: "error", message }
"use strict";

var SLICE_MS = 40;
var index = null;
var pending = null; // the latest query not yet answered from the index as it is now

function now() {
  return performance.now();
}

// The entries of database.js read as text: the lines the indexer writes,
//   KeyString[7]= "text";  and  KeyLink[7]= "path";
// each ended by CRLF, in which a backslash is written doubled and no double
// quotation mark occurs. Gives the two arrays and the rest of the file (the
// template's code), or null when the file is not in that form.
function readEntries(text) {
  var first = text.search(/^Key(String|Link)\[[0-9]+\]= "/m), strings = [], links = [], at, n = text.length;
  var isString, open, close, number, start, end, value, lastLink = null;
  if (first < 0) return null;
  for (at = first; at < n;) {
    isString = text.startsWith("KeyString[", at);
    if (!isString && !text.startsWith("KeyLink[", at)) break;
    open = at + (isString ? 10 : 8);
    close = text.indexOf("]", open);
    if (close < 0 || close - open > 10 || !/^[0-9]+$/.test(text.slice(open, close))) return null;
    number = Number(text.slice(open, close));
    if (!text.startsWith("= \"", close + 1)) return null;
    start = close + 4;
    end = text.indexOf("\"", start);
    if (end < 0 || text.charCodeAt(end + 1) !== 59) return null;
    value = text.slice(start, end);
    if (value.indexOf("\\") >= 0) {
      if (value.replace(/\\\\/g, "").indexOf("\\") >= 0 || /[\r\n]/.test(value)) return null;
      value = value.replace(/\\\\/g, "\\");
    }
    if (isString) {
      strings[number] = value;
    } else {
      // A page's entries follow one another: they share one string.
      if (value === lastLink) value = lastLink;
      links[number] = lastLink = value;
    }
    at = end + 2;
    if (text.charCodeAt(at) === 13) at++;
    if (text.charCodeAt(at) !== 10) return null;
    at++;
  }
  return { strings: strings, links: links, code: text.slice(0, first) + text.slice(at) };
}

async function download(url, charset) {
  var response = await fetch(url), total, received = 0, chunks = [], reader, part, bytes, offset = 0, told = 0, i;
  if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
  total = Number(response.headers.get("Content-Length")) || 0;
  if (response.headers.get("Content-Encoding")) total = 0; // the length of the compressed bytes
  reader = response.body.getReader();
  for (;;) {
    part = await reader.read();
    if (part.done) break;
    chunks.push(part.value);
    received += part.value.length;
    if (now() - told > 100) {
      told = now();
      self.postMessage({ type: "progress", phase: "download", done: received, total: total });
    }
  }
  bytes = new Uint8Array(received);
  for (i = 0; i < chunks.length; i++) {
    bytes.set(chunks[i], offset);
    offset += chunks[i].length;
  }
  chunks = null;
  return new TextDecoder(charset || "utf-8").decode(bytes);
}

async function load(url, charset) {
  var text, entries;
  try {
    text = await download(url, charset);
    entries = readEntries(text);
    text = null;
    if (entries) {
      // The template's own code, without its entries: it defines the engine.
      (0, eval)(entries.code);
    } else {
      // Not in the indexer's form: run the whole file, as a page would.
      importScripts(url);
      entries = { strings: self.KeyString, links: self.KeyLink };
    }
    if (typeof self.ZanthorSearch !== "object" || !self.ZanthorSearch) {
      throw new Error("database.js holds no search engine: build it with the template that comes with zanthor");
    }
    index = self.ZanthorSearch.createIndex(entries.strings, entries.links);
    step();
  } catch (error) {
    self.postMessage({ type: "error", message: String((error && error.message) || error) });
  }
}

function answer(message) {
  var found = index.search(message.query, message.offset, message.limit);
  found.type = "results";
  found.id = message.id;
  self.postMessage(found);
}

// While the index is being read, a query typed meanwhile is answered from
// what is read so far: at once, then again every ANSWER_EVERY_MS, so that
// the results fill in as the pages come; and once more when all is read.
var ANSWER_EVERY_MS = 250;

function step() {
  var done = index.build(now() + SLICE_MS);
  self.postMessage({ type: "progress", phase: "index", done: index.progress(), total: 1 });
  if (pending && (done || !(pending.answeredAt > now() - ANSWER_EVERY_MS))) {
    answer(pending);
    pending.answeredAt = now();
    if (done) pending = null;
  }
  if (done) self.postMessage({ type: "ready", pages: index.pageCount() });
  else setTimeout(step, 0);
}

self.onmessage = function (event) {
  var message = event.data;
  if (message.type === "load") {
    load(message.url, message.charset);
  } else if (message.type === "query") {
    if (index && index.finished) {
      answer(message);
    } else {
      // Answered between two slices of building, and again once built.
      pending = message;
    }
  }
};
