// database.js: the search index of this site and the engine that searches
// it, written by zanthor from its template _database.js. Rebuild it whenever
// the pages change.
//
// KeyString[n] is a piece of text of a page, as the page has it: character
// references such as &amp; are left in, and double quotation marks have been
// turned into apostrophes. KeyLink[n] is the page it comes from, relative to
// the folder the index was built in. The first text of a page is its title
// on nearly every site.
//
// SearchDatabase(query) gives the pages that hold every word of the query,
// anywhere on the page, best first:
//
//   [ { link: "site/index.htm", title: "Quince Hill Orchard", score: 7.1,
//       entries: [ { index: 3, text: "Fish & chips", hits: [[0, 4]] } ] } ]
//
// `title` is the page's first text, or null when that text does not look
// like a title (long, or part of a menu or footer repeated on many pages).
// `entries` are the texts of the page that hold a word of the query, in
// the order of the index, each once: `text` is the entry with its
// character references decoded, as a reader sees it, and `hits` are the
// [start, end) ranges of `text` that match, sorted, without overlaps, and
// those that touch joined.
// They are worked out when first read.
//
// How a query is read: words are runs of letters and digits, but in
// Chinese and Japanese each character is a word, and those typed together
// must stand together; case and accents do not count ("eric" finds
// "Éric"), nor does the width of kana; a word is never found inside
// another word, except that the last word as typed also matches the start
// of a longer one; "words in quotes" (either kind of quotation mark), and
// words joined by punctuation such as f-string, must stand in that order
// one after the other, also across tags; a word or phrase given twice
// counts once; a word of five letters or more that is found nowhere is
// tried with one letter wrong (never a digit), and
// SearchDatabase.lastCorrections() then says which. Pages are ranked by
// how rare the words are and how often they occur (long pages weigh less),
// more where they are in the title, begin a text, name the page's file or
// stand close together in order, by the page's best passage, and where
// the page sets them apart as a heading or a term it defines; text that
// repeats on a large share of pages (navigation, footers) counts for
// nothing, and a page that holds a word only there comes after those that
// hold it in their own text.
//
// ZanthorSearch.createIndex(KeyString, KeyLink) builds the same index in
// slices, for pages that must not freeze while it is built (the search
// page's search.js does so); createIndex([], [], { open: true }) takes the
// entries one by one as they arrive (the search page's worker does so while
// database.js downloads).
//
// Plain JavaScript (ES2018) with no dependency: it runs in any current
// browser, in a Web Worker, and under node with require() or vm.

var ZanthorSearch = (function () {
  "use strict";

  // The named references of HTML 4, every one: first a few of punctuation
  // and the Latin-1 letters and signs, then the rest below. Numeric ones
  // are decoded whatever they name; any other stays as it stands.
  var namedReferences = {
    amp: "&", lt: "<", gt: ">", quot: "\"", apos: "'",
    ndash: "\u2013", mdash: "\u2014", lsquo: "\u2018", rsquo: "\u2019", sbquo: "\u201a",
    ldquo: "\u201c", rdquo: "\u201d", bdquo: "\u201e", hellip: "\u2026", bull: "\u2022",
    dagger: "\u2020", permil: "\u2030", trade: "\u2122", euro: "\u20ac", OElig: "\u0152",
    oelig: "\u0153", Scaron: "\u0160", scaron: "\u0161", Yuml: "\u0178"
  };
  var latin1Names = ("nbsp iexcl cent pound curren yen brvbar sect uml copy ordf laquo not shy reg macr " +
    "deg plusmn sup2 sup3 acute micro para middot cedil sup1 ordm raquo frac14 frac12 frac34 iquest " +
    "Agrave Aacute Acirc Atilde Auml Aring AElig Ccedil Egrave Eacute Ecirc Euml Igrave Iacute Icirc Iuml " +
    "ETH Ntilde Ograve Oacute Ocirc Otilde Ouml times Oslash Ugrave Uacute Ucirc Uuml Yacute THORN szlig " +
    "agrave aacute acirc atilde auml aring aelig ccedil egrave eacute ecirc euml igrave iacute icirc iuml " +
    "eth ntilde ograve oacute ocirc otilde ouml divide oslash ugrave uacute ucirc uuml yacute thorn yuml").split(" ");
  for (var n = 0; n < latin1Names.length; n++) namedReferences[latin1Names[n]] = String.fromCharCode(160 + n);
  // The rest of HTML 4's: the Greek letters (capitals from U+0391, with no
  // letter at U+03A2; small ones 0x20 above), and the arrows, mathematical
  // signs, spaces and marks, with their code points.
  var greekNames = "Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa Lambda Mu Nu Xi Omicron Pi Rho Sigma Tau Upsilon Phi Chi Psi Omega".split(" ");
  for (n = 0; n < greekNames.length; n++) {
    namedReferences[greekNames[n]] = String.fromCharCode(0x391 + n + (n >= 17 ? 1 : 0));
    namedReferences[greekNames[n].toLowerCase()] = String.fromCharCode(0x3b1 + n + (n >= 17 ? 1 : 0));
  }
  ("sigmaf 3c2 thetasym 3d1 upsih 3d2 piv 3d6 fnof 192 circ 2c6 tilde 2dc Dagger 2021 ensp 2002 emsp 2003 thinsp 2009 zwnj 200c " +
    "zwj 200d lrm 200e rlm 200f prime 2032 Prime 2033 lsaquo 2039 rsaquo 203a oline 203e frasl 2044 image 2111 " +
    "weierp 2118 real 211c alefsym 2135 larr 2190 uarr 2191 rarr 2192 darr 2193 harr 2194 crarr 21b5 lArr 21d0 " +
    "uArr 21d1 rArr 21d2 dArr 21d3 hArr 21d4 forall 2200 part 2202 exist 2203 empty 2205 nabla 2207 isin 2208 " +
    "notin 2209 ni 220b prod 220f sum 2211 minus 2212 lowast 2217 radic 221a prop 221d infin 221e ang 2220 " +
    "and 2227 or 2228 cap 2229 cup 222a int 222b there4 2234 sim 223c cong 2245 asymp 2248 ne 2260 equiv 2261 " +
    "le 2264 ge 2265 sub 2282 sup 2283 nsub 2284 sube 2286 supe 2287 oplus 2295 otimes 2297 perp 22a5 sdot 22c5 " +
    "lceil 2308 rceil 2309 lfloor 230a rfloor 230b lang 27e8 rang 27e9 loz 25ca spades 2660 clubs 2663 hearts 2665 " +
    "diams 2666").split(" ").forEach(function (item, k, all) {
    if (k % 2 === 0) namedReferences[item] = String.fromCharCode(parseInt(all[k + 1], 16));
  });

  function decodeReference(whole, body) {
    var code;
    if (body.charAt(0) !== "#") {
      return Object.prototype.hasOwnProperty.call(namedReferences, body) ? namedReferences[body] : whole;
    }
    code = body.charAt(1) === "x" || body.charAt(1) === "X" ? parseInt(body.slice(2), 16) : parseInt(body.slice(1), 10);
    if (!(code > 0) || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return "\ufffd";
    if (code <= 0xffff) return String.fromCharCode(code);
    code -= 0x10000;
    return String.fromCharCode(0xd800 + (code >> 10), 0xdc00 + (code & 0x3ff));
  }

  function decodeText(text) {
    return text.replace(/&(#[0-9]{1,8};?|#[xX][0-9a-fA-F]{1,8};?|[A-Za-z][A-Za-z0-9]{1,31};)/g, function (whole, body) {
      return decodeReference(whole, body.charAt(body.length - 1) === ";" ? body.slice(0, -1) : body);
    });
  }
  // ---- Words -------------------------------------------------------------

  // Kinds of character: 0 not part of a word, 1 a word character that needs
  // no folding, 2 an ASCII capital, 3 any other letter, digit or mark, 4 a
  // letter of a script written without spaces (Han, also beyond U+FFFF,
  // and its iteration marks; kana, full- or half-width), a word alone, 6
  // a character that a reader does not see, which joins the word it stands
  // in and is dropped from it: a soft hyphen (a page's &shy;, so that
  // "Donau&shy;dampf&shy;schiff" is one word), a zero-width space or
  // joiner, a word joiner. The punctuation among the kana (the middle dot
  // of "インストール・削除", the double hyphen) and the spacing sound marks
  // are no part of a word.
  var asciiKind = new Uint8Array(128);
  var otherKind = new Uint8Array(65536); // 0 until first asked
  var wordCharacter = /[\p{L}\p{N}\p{M}]/u;
  var unseen = /[\u00ad\u200b-\u200d\u2060\ufeff]/;
  // What fold() drops: accents written as combining marks; the vowel points
  // and cantillation of Hebrew, and the vowel marks (harakat, not the hamza
  // or madda that are part of a letter), Quranic signs and tatweel of
  // Arabic, which a text may write and a reader rarely types; and the
  // unseen.
  var combiningMarks = /[\u0300-\u036f\u0591-\u05bd\u05bf\u05c1\u05c2\u05c4\u05c5\u05c7\u0610-\u061a\u0640\u064b-\u0652\u0656-\u065f\u0670\u06d6-\u06dc\u06df-\u06e4\u06e7\u06e8\u06ea-\u06ed\u00ad\u200b-\u200d\u2060\ufeff]/g;
  (function () {
    var c;
    for (c = 48; c <= 57; c++) asciiKind[c] = 1;
    for (c = 97; c <= 122; c++) asciiKind[c] = 1;
    for (c = 65; c <= 90; c++) asciiKind[c] = 2;
  })();

  function kindOf(code, character) {
    var kind;
    if (code < 128) return asciiKind[code];
    if (code > 0xffff) return !wordCharacter.test(character) ? 0 : code >= 0x20000 && code <= 0x3ffff ? 4 : 3;
    kind = otherKind[code];
    if (kind === 0) {
      if ((code >= 0x3005 && code <= 0x3007) || (code >= 0x3040 && code <= 0x30ff) || (code >= 0x3400 && code <= 0x4dbf) ||
          (code >= 0x4e00 && code <= 0x9fff) || (code >= 0xf900 && code <= 0xfaff) || (code >= 0xff61 && code <= 0xff9f)) {
        kind = wordCharacter.test(character) ? 4 : 5;
      } else if (unseen.test(character)) {
        kind = 6;
      } else {
        kind = wordCharacter.test(character) ? 3 : 5;
      }
      otherKind[code] = kind;
    }
    return kind === 5 ? 0 : kind;
  }

  // The form in which words are compared: lower case, as Unicode folds it
  // (so "STRASSE", "straße" and "STRAẞE" meet), without accents on Latin,
  // Greek and Cyrillic letters or the vowel marks of Hebrew and Arabic
  // (see combiningMarks), whether a letter carries its accent or is
  // followed by it as a combining mark (U+0300 to U+036F, as text written
  // decomposed has them, and as "İ" lowered gives i and a dot), with the
  // letters that carry a stroke and the ligatures that Unicode does not
  // take apart spelt as their plain letters ("Łódź" is lodz, "œuvre"
  // oeuvre), full-width letters and digits as ASCII ones, half-width kana
  // as full-width ones ("ｲﾝｽﾄｰﾙ" is インストール, "ｶﾞ" ガ), a kana followed
  // by a sound mark as the one kana that carries it, and without the
  // characters a reader does not see. A word of marks alone keeps them, so
  // that no word is empty.
  var accented = /[\u00ad\u00c0-\u02af\u0300-\u04ff\u0591-\u05c7\u0610-\u061a\u0640\u064b-\u0652\u0656-\u065f\u0670\u06d6-\u06ed\u1e00-\u1fff\u200b-\u200d\u2060\u3099\u309a\ufeff\uff10-\uff5a\uff61-\uff9f]/;
  var halfWidthKana = /[\uff61-\uff9f]/;
  var plainSpelling = { "\u00df": "ss", "\u00e6": "ae", "\u00f8": "o", "\u0111": "d", "\u0127": "h", "\u0142": "l", "\u0153": "oe", "\u0167": "t" };
  var spelledApart = /[\u00df\u00e6\u00f8\u0111\u0127\u0142\u0153\u0167\uff10-\uff5a]/, spelledApartAll = new RegExp(spelledApart.source, "g");
  function plainLetters(letter) {
    return plainSpelling[letter] || String.fromCharCode(letter.charCodeAt(0) - 0xfee0);
  }
  function fold(word) {
    var folded = word.toUpperCase().toLowerCase(), bare;
    if (!accented.test(folded)) return folded;
    bare = folded.normalize("NFD").replace(combiningMarks, "").normalize("NFC");
    if (spelledApart.test(bare)) bare = bare.replace(spelledApartAll, plainLetters);
    if (halfWidthKana.test(bare)) bare = bare.normalize("NFKC");
    return bare === "" ? folded : bare;
  }

  // The kind of the character at text[i] that is not ASCII; its width in
  // UTF-16 units is left in `width`.
  var width = 1;
  function otherKindAt(text, i) {
    var code = text.charCodeAt(i);
    width = 1;
    if (code >= 0xd800 && code <= 0xdbff && i + 1 < text.length) {
      code = text.codePointAt(i);
      if (code > 0xffff) {
        width = 2;
        return kindOf(code, text.substr(i, 2));
      }
    }
    return kindOf(code, text.charAt(i));
  }

  // The next word of `text` from `i`: gives where it ends, or -1 when there
  // is none, and leaves where it starts in `wordStart`, and in `wordNeeds`
  // what its folding needs: 1 none, 2 ASCII lower case, 3 fold(), 4 fold()
  // of a character (with the sound marks that follow it) that is a word
  // alone. For 1 and 2, `wordHash` is the hash of the word in lower case
  // (see stepHash).
  var wordStart = 0, wordNeeds = 0, wordHash = 0;
  // The voiced and semi-voiced sound marks, which belong to the kana before
  // them: combining (as text written decomposed has them) or half-width.
  function soundMark(code) {
    return code === 0x3099 || code === 0x309a || code === 0xff9e || code === 0xff9f;
  }
  var imul = Math.imul; // a local: looking up globals can be slow (node's vm)
  function nextWord(text, i) {
    var n = text.length, code, kind, needs, hash;
    while (i < n) {
      code = text.charCodeAt(i);
      if (code < 128) {
        kind = asciiKind[code];
        if (kind !== 0) break;
        i++;
      } else {
        kind = otherKindAt(text, i);
        if (kind === 4) {
          wordStart = i;
          wordNeeds = 4;
          i += width;
          while (i < n && soundMark(text.charCodeAt(i))) i++;
          return i;
        }
        if (kind !== 0 && kind !== 6) break;
        i += width;
      }
    }
    if (i >= n) return -1;
    wordStart = i;
    needs = kind;
    if (code < 128) {
      hash = imul(kind === 2 ? code | 32 : code, 0x01000193);
      i++;
    } else {
      hash = 0;
      i += width;
    }
    while (i < n) {
      code = text.charCodeAt(i);
      if (code < 128) {
        kind = asciiKind[code];
        if (kind === 0) break;
        if (kind > needs) needs = kind;
        hash = imul(hash ^ (kind === 2 ? code | 32 : code), 0x01000193);
        i++;
      } else {
        kind = otherKindAt(text, i);
        if (kind === 0 || kind === 4) break;
        needs = 3;
        i += width;
      }
    }
    wordNeeds = needs;
    wordHash = hash;
    return i;
  }

  // Calls found(start, end, folded) for each word of `text`, in order.
  function eachWord(text, found) {
    var i = 0, word;
    while ((i = nextWord(text, i)) >= 0) {
      word = text.slice(wordStart, i);
      found(wordStart, i, wordNeeds === 1 ? word : wordNeeds === 2 ? word.toLowerCase() : fold(word));
    }
  }

  function wordsOf(text) {
    var words = [];
    eachWord(text, function (start, end, word) { words.push(word); });
    return words;
  }

  // ---- The query ----------------------------------------------------------

  // Each opening quotation mark, with the marks that close it: "…" '…' as
  // typed, “…” ‘…’ in English, „…“ ‚…‘ in German, «…» in French. An
  // apostrophe closes no double quotation ("the users' guide").
  var closingQuotes = {
    "\"": "\"\u201d", "'": "'\u2019", "\u201c": "\u201d\"", "\u2018": "\u2019'",
    "\u201e": "\u201c\u201d\"", "\u201a": "\u2018\u2019'", "\u00ab": "\u00bb"
  };

  // A query is a list of parts that must all be on the page: a single word,
  // or a run of words that must stand in order (quoted, or joined by
  // punctuation). `prefix` marks the part whose last word was still being
  // typed. No query (undefined or null) is an empty one, not the word
  // "undefined".
  function parseQuery(query) {
    var text = query === undefined || query === null ? "" : String(query), parts = [], i = 0, n = text.length, j, chunk, words, closing, last;
    while (i < n) {
      if (/\s/.test(text.charAt(i))) {
        i++;
        continue;
      }
      closing = Object.prototype.hasOwnProperty.call(closingQuotes, text.charAt(i)) ? closingQuotes[text.charAt(i)] : null;
      if (closing) {
        // A quotation runs to the next of its closing marks that ends a
        // word, or to the end of what was typed.
        for (j = i + 1; j < n; j++) {
          if (closing.indexOf(text.charAt(j)) >= 0 && (j + 1 === n || !kindOf(text.charCodeAt(j + 1), text.charAt(j + 1)))) break;
        }
        chunk = text.slice(i + 1, j);
        i = j + 1;
        last = j >= n ? "open" : "closed";
      } else {
        for (j = i; j < n && !/\s/.test(text.charAt(j)); j++) {}
        chunk = text.slice(i, j);
        i = j;
        last = j >= n ? "open" : "closed";
      }
      words = wordsOf(chunk);
      if (words.length > 0) parts.push({ words: words, phrase: words.length > 1, prefix: last === "open" && !/[^\p{L}\p{N}\p{M}]$/u.test(chunk) });
    }
    return parts;
  }

  // ---- The index ------------------------------------------------------------

  var BOILERPLATE_SHARE = 1 / 2; // of the pages, at least
  var BOILERPLATE_MIN_PAGES = 3;
  var TITLE_MAX_LENGTH = 200;
  var K1 = 1.2, B = 0.75;
  // A word in the title adds this much, times its rarity; a word that is a
  // text of its own (a heading, a defined term, a name in code: set apart by
  // the page's markup) adds up to EMPHASIS_WEIGHT the more often it is so.
  // A word that begins a text (a term being defined, a signature, a
  // heading) adds up to STARTS_WEIGHT times its rarity, the more often it
  // does so. A page whose file name is made of the query's words adds
  // LINK_WEIGHT times their rarity, times the share of the name they make.
  var TITLE_WEIGHT = 1.5, EMPHASIS_WEIGHT = 1, STARTS_WEIGHT = 1.5, LINK_WEIGHT = 1.5;
  var PREFIX_WEIGHT = 0.5, TYPO_WEIGHT = 0.7;
  // On the best PASSAGE_POOL pages: their best passage of PASSAGE_TOKENS
  // words adds PASSAGE_WEIGHT times its score; a text that stands as a
  // heading or a term defined adds up to DEFINED_WEIGHT times the query's
  // rarity (see evidenceOf).
  var PASSAGE_WEIGHT = 0.5, PASSAGE_TOKENS = 80, PASSAGE_POOL = 30, DEFINED_WEIGHT = 1.25;
  var FIRST_RESULTS = 10; // whose positions ranking keeps for their snippets
  var MIN_GAIN = 0.01;
  var WEIGHTS = { title: TITLE_WEIGHT, emphasis: EMPHASIS_WEIGHT, starts: STARTS_WEIGHT, link: LINK_WEIGHT, passage: PASSAGE_WEIGHT, defined: DEFINED_WEIGHT, passageTokens: PASSAGE_TOKENS, k1: K1, b: B };
  // How many of the longer words that a typed start begins are taken, the
  // most frequent first: of a start of one or two characters, and of a
  // longer start (whose words are fewer and rarer, so that taking them all
  // costs little, and a page that holds only a rare one is not lost while
  // the word is typed) or one that ends a phrase (os.p: few of its words
  // follow the rest of the phrase).
  var MAX_VARIANTS = 50, MAX_VARIANTS_LONGER = 500;
  var MAX_VARIANTS_READING = 8; // while the index is still being read
  var PROXIMITY_POOL = 200;
  // How many parts of a query (the first ones) are looked for close
  // together and in passages: each costs a walk over its positions on
  // every page of the pool, and the passages' merge grows with their
  // square.
  var NEAR_PARTS = 30;
  var PAGE_COUNTS_FROM = 2048; // positions
  var COUNT_PIECE = 1 << 16; // positions counted between two looks at the clock

  function growInt32(array, size) {
    var bigger;
    if (size <= array.length) return array;
    bigger = new Int32Array(Math.max(size, array.length * 2));
    bigger.set(array);
    return bigger;
  }

  // A copy of the typed array `array` `size` long, what it adds set to `fill`.
  function resized(array, size, fill) {
    var copy = new array.constructor(size);
    copy.set(size < array.length ? array.subarray(0, size) : array);
    if (fill && size > array.length) copy.fill(fill, array.length);
    return copy;
  }

  function now() {
    return typeof performance === "object" && performance && performance.now ? performance.now() : Date.now();
  }

  // The index of the texts `strings` of the pages `links` (both arrays as
  // database.js fills them). Built by build(), a slice at a time; searchable
  // at any moment over what has been built so far. With options.open, more
  // entries are to come, given one by one to add() as they arrive, and the
  // index is built to its end once close() says that all are in.
  function Index(strings, links, options) {
    this.pageCountsFrom = (options && options.pageCountsFrom) || PAGE_COUNTS_FROM;
    this.weights = Object.assign({}, WEIGHTS, options && options.weights);
    this.linkWords = [];
    this.strings = strings;
    this.links = links;
    this.count = Math.min(strings.length, links.length);
    this.open = !!(options && options.open);
    this.next = 0; // the next entry to read
    this.finished = false;
    this.finishAt = 0;
    this.compactAt = 0;
    this.pageCounts = []; // per word with many positions: see countPages
    // Words: their numbers and how often each occurs. Where each occurs
    // (token numbers, rising) is laid out once all is read: the positions
    // of word w are listData[listStart[w] .. listStart[w + 1]).
    this.termIds = new Map();
    this.terms = [];
    this.termCount = new Int32Array(1 << 12);
    // The words made of ASCII letters and digits only, also in a table of
    // their own, looked up straight from the text (see readWords): the
    // slot of a word's hash holds its number + 1.
    this.asciiSlots = new Int32Array(1 << 14);
    this.asciiShift = 32 - 14; // slot = the top bits of hash * golden ratio
    this.asciiUsed = 0;
    this.termHash = new Int32Array(1 << 12);
    // Their characters one after the other: those of word w from
    // termCharStart[w], termLength[w] of them (compared without going to
    // the strings, which lie all over memory).
    this.termChars = new Uint8Array(1 << 16);
    this.termCharsUsed = 0;
    this.termCharStart = new Int32Array(1 << 12);
    this.termLength = new Int32Array(1 << 12);
    // The start buckets of each word (see layOutBuckets): of its first
    // character, and of its first two (-1 for a word of one).
    this.bucketNumbers = new Map();
    this.bucketKeys = [];
    this.termBucket1 = new Int32Array(1 << 12);
    this.termBucket2 = new Int32Array(1 << 12);
    this.listData = null;
    this.listStart = null;
    this.listsReady = false;
    // Tokens: (while reading) the word of each. The entry of a token is
    // found from the entries' first tokens (see entryAt).
    this.tokenCount = 0;
    this.tokenTerm = new Int32Array(1 << 16);
    this.tokenEntry = null; // each token's entry, from when the lists are laid out until finished
    // Entries: their page, first token, end token, text group. While the
    // index is open, these arrays (and entryBefore, entryAfter) have room
    // for more than `count`.
    var room = this.open ? Math.max(this.count, 1 << 12) : this.count;
    this.entryPage = new Int32Array(room).fill(-1);
    this.entryStart = new Int32Array(room);
    this.entryEnd = new Int32Array(room);
    this.entryText = new Int32Array(room);
    this.boilerplate = new Uint8Array(room);
    // Pages: their link, first entry, length in tokens.
    this.pageIds = new Map();
    this.pageLinks = [];
    this.pageFirst = [];
    this.pageTitled = []; // whether the first text is short enough to be a title
    this.pageTokenStart = []; // the page's tokens lie in [start, end) when
    this.pageTokenEnd = []; // they are all of that range (its entries
    this.pageTokenAll = []; // follow one another), which lookups use
    this.pageTokens = [];
    this.pageLast = []; // the last entry read of the page, for neighbours
    this.entryBefore = new Int32Array(room).fill(-1);
    this.entryAfter = new Int32Array(room).fill(-1);
    // Texts seen on more than one page, counted once per page.
    // A table of the texts by their hash (see textIdOf), as for the words.
    this.textKeys = [];
    this.textHash = new Int32Array(1 << 12);
    this.textSlots = new Int32Array(1 << 14);
    this.textShift = 32 - 14;
    this.textPages = new Int32Array(1 << 12);
    this.textLastPage = new Int32Array(1 << 12);
    // The tokens that are on another page than the token before them, in
    // order, and the page of the last token read.
    this.pageChanges = [];
    this.lastTokenPage = -1;
    this.totalTokens = 0;
  }

  Index.prototype.progress = function () {
    return this.count === 0 ? 1 : (this.next + this.finishAt) / (this.count * 2);
  };

  Index.prototype.pageCount = function () {
    return this.pageLinks.length;
  };

  // Appends an entry to an open index: KeyString[count] and KeyLink[count].
  Index.prototype.add = function (text, link) {
    var n = this.count;
    if (!this.open) throw new Error("the index takes no more entries");
    if (n === this.entryPage.length) this.makeRoom(n * 2);
    this.strings[n] = text;
    this.links[n] = link;
    this.count = n + 1;
  };

  // Says that all entries are in: build() then goes on to the end.
  Index.prototype.close = function () {
    if (!this.open) return;
    this.open = false;
    if (this.entryPage.length !== this.count) this.makeRoom(this.count);
  };

  // The per-entry arrays `size` long.
  Index.prototype.makeRoom = function (size) {
    this.entryPage = resized(this.entryPage, size, -1);
    this.entryStart = resized(this.entryStart, size);
    this.entryEnd = resized(this.entryEnd, size);
    this.entryText = resized(this.entryText, size);
    this.boilerplate = resized(this.boilerplate, size);
    this.entryBefore = resized(this.entryBefore, size, -1);
    this.entryAfter = resized(this.entryAfter, size, -1);
  };

  // Reads entries until `deadline` (a now() time) passes, or until those
  // added so far are read while the index is open; true once the whole
  // index is built.
  Index.prototype.build = function (deadline) {
    var strings = this.strings, links = this.links, entry = 0, steps = 0, lastLink = null, lastPage = -1;
    while (this.next < this.count) {
      entry = this.next++;
      var raw = strings[entry], link = links[entry], page, text, textId, last, hash;
      if (typeof raw !== "string" || typeof link !== "string") {
        // No tokens, so that the entries' first tokens keep rising.
        this.entryStart[entry] = this.entryEnd[entry] = this.tokenCount;
        continue;
      }
      // Entries of a page mostly follow one another: no lookup for those.
      page = link === lastLink ? lastPage : this.pageIds.get(link);
      if (page === undefined) {
        page = this.pageLinks.length;
        this.pageIds.set(link, page);
        this.pageLinks.push(link);
        this.pageFirst.push(entry);
        this.pageTitled.push(raw.length <= TITLE_MAX_LENGTH);
        this.pageTokenStart.push(this.tokenCount);
        this.pageTokenEnd.push(this.tokenCount);
        this.pageTokenAll.push(0);
        this.pageTokens.push(0);
        this.pageLast.push(-1);
      }
      lastLink = link;
      lastPage = page;
      last = this.pageLast[page];
      if (last >= 0) {
        this.entryAfter[last] = entry;
        this.entryBefore[entry] = last;
      }
      this.pageLast[page] = entry;
      this.entryPage[entry] = page;
      this.entryStart[entry] = this.tokenCount;
      text = raw.indexOf("&") >= 0 ? decodeText(raw) : raw;
      hash = this.readWords(text);
      this.entryEnd[entry] = this.tokenCount;
      if (this.tokenCount > this.entryStart[entry] && page !== this.lastTokenPage) {
        this.pageChanges.push(this.entryStart[entry]);
        this.lastTokenPage = page;
      }
      this.pageTokens[page] += this.tokenCount - this.entryStart[entry];
      this.pageTokenAll[page] += this.tokenCount - this.entryStart[entry];
      this.pageTokenEnd[page] = this.tokenCount;
      textId = this.textIdOf(raw, hash);
      if (this.textLastPage[textId] !== page) {
        this.textLastPage[textId] = page;
        this.textPages[textId]++;
      }
      this.entryText[entry] = textId;
      if (++steps % 32 === 0 && now() > deadline) return false;
    }
    if (this.open) return false;
    return this.finish(deadline);
  };

  // The hash of a word of ASCII letters and digits in lower case, the same
  // whether taken from the word or from the text as it is read.
  function stepHash(hash, code) {
    return imul(hash ^ code, 0x01000193);
  }

  // Adds the word `word` (folded), new to the index, and gives its number.
  Index.prototype.newTerm = function (word, hash) {
    var id = this.terms.length, k;
    this.termIds.set(word, id);
    this.terms.push(word);
    if (id >= this.termCount.length) {
      this.termCount = growInt32(this.termCount, id + 1);
      this.termHash = growInt32(this.termHash, id + 1);
      this.termCharStart = growInt32(this.termCharStart, id + 1);
      this.termLength = growInt32(this.termLength, id + 1);
      this.termBucket1 = growInt32(this.termBucket1, id + 1);
      this.termBucket2 = growInt32(this.termBucket2, id + 1);
    }
    this.termBucket1[id] = this.bucketNumber(word.slice(0, 1));
    this.termBucket2[id] = word.length < 2 ? -1 : this.bucketNumber(word.slice(0, 2));
    if (hash === undefined && /^[a-z0-9]+$/.test(word)) {
      for (hash = 0, k = 0; k < word.length; k++) hash = stepHash(hash, word.charCodeAt(k));
    }
    if (hash !== undefined) {
      this.termHash[id] = hash;
      if (this.termCharsUsed + word.length > this.termChars.length) {
        var chars = new Uint8Array(Math.max(this.termCharsUsed + word.length, this.termChars.length * 2));
        chars.set(this.termChars);
        this.termChars = chars;
      }
      this.termCharStart[id] = this.termCharsUsed;
      this.termLength[id] = word.length;
      for (k = 0; k < word.length; k++) this.termChars[this.termCharsUsed++] = word.charCodeAt(k);
      if (++this.asciiUsed * 2 > this.asciiSlots.length) this.rehashAscii();
      this.placeAscii(id);
    }
    return id;
  };

  // The number of the start bucket of the words that begin with `key`.
  Index.prototype.bucketNumber = function (key) {
    var number = this.bucketNumbers.get(key);
    if (number === undefined) {
      number = this.bucketKeys.length;
      this.bucketNumbers.set(key, number);
      this.bucketKeys.push(key);
    }
    return number;
  };

  // Puts number `id`, of hash `hash`, in the free slot of `slots` (whose
  // length is 1 << (32 - shift)) where lookups will look for it.
  function place(slots, shift, hash, id) {
    var mask = slots.length - 1, at = imul(hash, 0x9e3779b1) >>> shift;
    while (slots[at] !== 0) at = (at + 1) & mask;
    slots[at] = id + 1;
  }

  Index.prototype.placeAscii = function (id) {
    place(this.asciiSlots, this.asciiShift, this.termHash[id], id);
  };

  Index.prototype.rehashAscii = function () {
    var old = this.asciiSlots, k;
    this.asciiSlots = new Int32Array(old.length * 2);
    this.asciiShift--;
    for (k = 0; k < old.length; k++) if (old[k] !== 0) this.placeAscii(old[k] - 1);
  };

  // Adds the words of `text` as tokens: the words eachWord finds, in the
  // same form. A word of ASCII letters and digits (nearly all of them) is
  // found in the table without being cut out of the text or lowered. Gives
  // a hash of the words read.
  Index.prototype.readWords = function (text) {
    var i = 0, start, hash, id, slots, mask, at, len, k, c, word, words = 0, termHash, termLength, termCharStart, termChars;
    while ((i = nextWord(text, i)) >= 0) {
      start = wordStart;
      if (wordNeeds >= 3) {
        words = imul(words ^ this.addToken(fold(text.slice(start, i))), 0x01000193);
        continue;
      }
      hash = wordHash;
      // Look the word up where it stands.
      len = i - start;
      slots = this.asciiSlots;
      mask = slots.length - 1;
      termHash = this.termHash;
      termLength = this.termLength;
      termCharStart = this.termCharStart;
      termChars = this.termChars;
      for (at = imul(hash, 0x9e3779b1) >>> this.asciiShift; (id = slots[at] - 1) >= 0; at = (at + 1) & mask) {
        if (termHash[id] !== hash || termLength[id] !== len) continue;
        // Letters and digits: | 32 lowers a capital and changes no other.
        for (k = 0, c = termCharStart[id] - start; k < len; k++) {
          if ((text.charCodeAt(start + k) | 32) !== termChars[start + k + c]) break;
        }
        if (k === len) break;
      }
      if (id < 0) {
        word = text.slice(start, i);
        id = this.newTerm(wordNeeds === 1 ? word : word.toLowerCase(), hash);
      }
      this.termCount[id]++;
      if (this.tokenCount >= this.tokenTerm.length) this.tokenTerm = growInt32(this.tokenTerm, this.tokenCount + 1);
      this.tokenTerm[this.tokenCount++] = id;
      words = imul(words ^ id, 0x01000193);
    }
    return words;
  };

  // The number of the text `raw` (texts equal as strings share one), given
  // the hash of its words: the hash of the text is made of that, its length
  // and a few of its characters, cheaper than hashing it whole.
  Index.prototype.textIdOf = function (raw, words) {
    var n = raw.length, hash = imul(words ^ n, 0x01000193), slots = this.textSlots, mask = slots.length - 1, at, id;
    if (n > 0) hash = imul(hash ^ (raw.charCodeAt(0) | (raw.charCodeAt(n - 1) << 16)), 0x01000193) ^ raw.charCodeAt(n >> 1);
    for (at = imul(hash, 0x9e3779b1) >>> this.textShift; (id = slots[at] - 1) >= 0; at = (at + 1) & mask) {
      if (this.textHash[id] === hash && this.textKeys[id] === raw) return id;
    }
    id = this.textKeys.length;
    this.textKeys.push(raw);
    if (id >= this.textPages.length) {
      this.textPages = growInt32(this.textPages, id + 1);
      this.textLastPage = growInt32(this.textLastPage, id + 1);
      this.textHash = growInt32(this.textHash, id + 1);
    }
    this.textLastPage[id] = -1;
    this.textHash[id] = hash;
    if ((id + 1) * 2 > slots.length) {
      this.textSlots = new Int32Array(slots.length * 2);
      this.textShift--;
      for (at = 0; at < id; at++) place(this.textSlots, this.textShift, this.textHash[at], at);
    }
    place(this.textSlots, this.textShift, hash, id);
    return id;
  };

  // Adds a token of the word `word` (folded), and gives its number.
  Index.prototype.addToken = function (word) {
    var id = this.termIds.get(word);
    if (id === undefined) id = this.newTerm(word);
    this.termCount[id]++;
    if (this.tokenCount >= this.tokenTerm.length) this.tokenTerm = growInt32(this.tokenTerm, this.tokenCount + 1);
    this.tokenTerm[this.tokenCount++] = id;
    return id;
  };

  // Marks the text repeated across pages (menus, footers), once all are
  // read. A text on half the pages or more is repeated where it stands in
  // a run of such texts that repeats, in that order, on several pages (a
  // menu), or, when it is long enough to be more than a stray word, where
  // it stands apart from such a run on several pages (a footer). So a page
  // whose title or heading is also an item of the menu keeps them as its
  // own: they stand apart from the menu on that page alone. And a word that
  // many pages show alone in their running text (a name in code) still
  // counts.
  Index.prototype.finish = function (deadline) {
    var pages = this.pageLinks.length, e, stop, k, boilerplate = this.boilerplate, pageTokens = this.pageTokens, entryPage = this.entryPage;
    if (this.finishAt < this.count && !this.runs && !this.findRuns(deadline)) return false;
    while (this.finishAt < this.count) {
      // The repeated texts, in order: finishAt passes each as it is marked.
      for (k = this.runs.at, stop = Math.min(this.runs.entries.length, k + COUNT_PIECE); k < stop; k++) {
        e = this.runs.entries[k];
        if (this.runs.state[k] === 1 || (this.runs.state[k] === 2 && this.runs.apart.get(this.entryText[e]).pages >= BOILERPLATE_MIN_PAGES)) {
          boilerplate[e] = 1;
          pageTokens[entryPage[e]] -= this.entryEnd[e] - this.entryStart[e];
        }
        this.finishAt = e + 1;
      }
      this.runs.at = stop;
      if (stop === this.runs.entries.length) {
        this.finishAt = this.count;
        this.runs = null;
      } else if (now() > deadline) return false;
    }
    // The lists of positions, compact now that they are complete.
    // Words with many positions also get their counts per page, so that
    // ranking goes through pages rather than positions. A long list is
    // counted a piece at a time, so that no slice runs long.
    var work = 0, list, tally, terms = this.terms.length, t, at, tokens = this.tokenCount;
    if (!this.listStart) {
      // Each word's positions in one array, in the order of its words.
      this.listStart = new Int32Array(terms + 1);
      for (t = 0, at = 0; t < terms; t++) {
        this.listStart[t] = at;
        at += this.termCount[t];
      }
      this.listStart[terms] = at;
      this.listCursor = this.listStart.slice(0, terms);
      this.listData = new Int32Array(tokens);
      this.fillAt = 0;
      this.fillEntry = 0;
      this.fillTallies = this.pagesInOneRange() ? this.talliesOfLongWords() : null;
    }
    if (!this.listsReady) {
      // Each token's word is read once here, so its place then holds the
      // token's entry, which counting the long lists below looks up. When
      // every page's tokens are one range, the long lists are counted here
      // too, in the same pass (a page once left does not come back).
      while (this.fillAt < tokens) {
        t = Math.min(tokens, this.fillAt + COUNT_PIECE);
        if (this.fillTallies) this.fillAndCount(t);
        else this.fill(t);
        if (this.fillAt < tokens && now() > deadline) return false;
      }
      this.listsReady = true;
      this.listCursor = null;
      this.tokenEntry = this.tokenTerm;
      this.tokenTerm = null;
    }
    for (; this.compactAt < terms; this.compactAt++) {
      work += 8;
      if (this.termCount[this.compactAt] >= this.pageCountsFrom) {
        if (this.fillTallies) {
          // Counted while the lists were laid out: only made typed arrays.
          tally = this.fillTallies.of[this.fillTallies.number[this.compactAt]];
          this.pageCounts[this.compactAt] = tallyArrays(tally);
          work += tally.pages.length * 5;
        } else {
          list = this.listOf(this.compactAt);
          tally = this.counting || (this.counting = this.newTally(true));
          while (tally.done < list.length) {
            this.countInto(list, tally.done, Math.min(list.length, tally.done + COUNT_PIECE), tally);
            work += COUNT_PIECE;
            if (tally.done < list.length && now() > deadline) return false;
          }
          this.pageCounts[this.compactAt] = this.closeTally(tally);
          this.counting = null;
        }
      }
      if (work >= COUNT_PIECE && now() > deadline) {
        this.compactAt++;
        return false;
      }
      if (work >= COUNT_PIECE) work = 0;
    }
    this.fillTallies = null;
    // The words by their first one and two characters, most frequent first,
    // so that the words a typed start begins are found without going
    // through all of them.
    if (!this.bucketsReady && !this.layOutBuckets(deadline)) return false;
    this.totalTokens = 0;
    for (e = 0; e < pages; e++) this.totalTokens += this.pageTokens[e];
    this.finished = true;
    this.tokenEntry = null;
    // Only needed while reading.
    this.textKeys = null;
    this.textHash = null;
    this.textSlots = null;
    this.textPages = null;
    this.textLastPage = null;
    this.entryText = null;
    // A ranking kept from before is not that of the finished index.
    this.lastRanked = null;
    return true;
  };

  // Works out, for finish(), the entries whose text is on half the pages or
  // more (runs.entries, in order) and what each is (runs.state): 1 in a
  // run of such texts that follows one another on BOILERPLATE_MIN_PAGES
  // pages or more, 2 apart from any such run and long enough to count
  // (runs.apart gives, per text, on how many pages it so stands), 0 other.
  // The neighbour that puts a text in a run must have words: stray
  // punctuation repeats anywhere. True once done, a slice at a time until
  // `deadline`.
  Index.prototype.findRuns = function (deadline) {
    var pages = this.pageLinks.length, least = Math.max(BOILERPLATE_MIN_PAGES, Math.ceil(pages * BOILERPLATE_SHARE));
    var textPages = this.textPages, entryText = this.entryText, entryPage = this.entryPage, starts = this.entryStart, ends = this.entryEnd;
    var after = this.entryAfter, before = this.entryBefore, texts = this.textKeys.length, e, n, k, stop, key, pair, page, seen;
    var found = this.finding || (this.finding = { at: 0, entries: [], pairs: new Map(), state: null, apart: new Map(), marked: 0 });
    function pairOf(first, second) {
      return found.pairs.get(entryText[first] * texts + entryText[second]);
    }
    // Whether the two follow one another in a run; `neighbour`, one of
    // them, must have words.
    function inRun(first, second, neighbour) {
      return first >= 0 && second >= 0 && ends[neighbour] > starts[neighbour] &&
        textPages[entryText[first]] >= least && textPages[entryText[second]] >= least && pairOf(first, second).pages >= BOILERPLATE_MIN_PAGES;
    }
    // The pairs of such texts that follow one another, and on how many pages.
    while (found.at < this.count) {
      for (e = found.at, stop = Math.min(this.count, e + COUNT_PIECE); e < stop; e++) {
        if (entryPage[e] < 0 || textPages[entryText[e]] < least) continue;
        found.entries.push(e);
        if ((n = after[e]) < 0 || textPages[entryText[n]] < least) continue;
        key = entryText[e] * texts + entryText[n];
        pair = found.pairs.get(key);
        if (!pair) found.pairs.set(key, (pair = { pages: 0, last: -1 }));
        if (pair.last !== entryPage[e]) {
          pair.last = entryPage[e];
          pair.pages++;
        }
      }
      found.at = stop;
      if (stop < this.count && now() > deadline) return false;
    }
    if (!found.state) found.state = new Uint8Array(found.entries.length);
    for (k = found.marked; k < found.entries.length; k++) {
      e = found.entries[k];
      if (inRun(before[e], e, before[e]) || inRun(e, after[e], after[e])) found.state[k] = 1;
      else if (ends[e] - starts[e] >= 3) {
        found.state[k] = 2;
        page = entryPage[e];
        seen = found.apart.get(entryText[e]);
        if (!seen) found.apart.set(entryText[e], (seen = { pages: 0, last: -1 }));
        if (seen.last !== page) {
          seen.last = page;
          seen.pages++;
        }
      }
      if (k % COUNT_PIECE === COUNT_PIECE - 1 && now() > deadline) {
        found.marked = k + 1;
        return false;
      }
    }
    this.runs = { entries: found.entries, state: found.state, apart: found.apart, at: 0 };
    this.finding = null;
    return true;
  };

  // Whether the tokens of each page are one range.
  Index.prototype.pagesInOneRange = function () {
    for (var page = 0; page < this.pageLinks.length; page++) {
      if (this.pageTokenEnd[page] - this.pageTokenStart[page] !== this.pageTokenAll[page]) return false;
    }
    return true;
  };

  // A tally, for fill(), of each word with many positions: `number` gives a
  // word's place in `of`.
  Index.prototype.talliesOfLongWords = function () {
    var number = new Int32Array(this.terms.length).fill(-1), of = [], t;
    for (t = 0; t < this.terms.length; t++) {
      if (this.termCount[t] >= this.pageCountsFrom) {
        number[t] = of.length;
        of.push({ last: -1, at: -1, pages: [], counts: [], titles: [], alone: [], starts: [] });
      }
    }
    return { number: number, of: of };
  };

  // A finished tally's counts, as typed arrays.
  function tallyArrays(tally) {
    return { pages: new Int32Array(tally.pages), counts: new Int32Array(tally.counts), titles: new Int32Array(tally.titles), alone: new Int32Array(tally.alone), starts: new Int32Array(tally.starts) };
  }

  // Lays out the positions of the tokens up to `to` in their words' lists.
  Index.prototype.fill = function (to) {
    var cursor = this.listCursor, data = this.listData, tokenTerm = this.tokenTerm, ends = this.entryEnd, entry = this.fillEntry, at;
    for (at = this.fillAt; at < to; at++) {
      while (ends[entry] <= at) entry++;
      data[cursor[tokenTerm[at]]++] = at;
      tokenTerm[at] = entry;
    }
    this.fillAt = to;
    this.fillEntry = entry;
  };

  // fill(), counting the long words' tokens per page as countInto does.
  Index.prototype.fillAndCount = function (to) {
    var cursor = this.listCursor, data = this.listData, tokenTerm = this.tokenTerm, ends = this.entryEnd, entry = this.fillEntry, at, term, k, tally;
    var number = this.fillTallies.number, of = this.fillTallies.of, entryPage = this.entryPage, boilerplate = this.boilerplate;
    var page = -1, skip = false, title = false, alone = false, first = -1;
    for (at = this.fillAt; at < to; at++) {
      if (ends[entry] <= at || page < 0) {
        while (ends[entry] <= at) entry++;
        page = entryPage[entry];
        skip = boilerplate[entry] === 1;
        title = this.pageFirst[page] === entry && this.pageTitled[page];
        alone = ends[entry] - this.entryStart[entry] <= 2;
        first = this.entryStart[entry];
      }
      term = tokenTerm[at];
      data[cursor[term]++] = at;
      tokenTerm[at] = entry;
      if ((k = number[term]) < 0) continue;
      tally = of[k];
      if (tally.last !== page) {
        tally.last = page;
        tally.at = tally.pages.length;
        tally.pages.push(page);
        tally.counts.push(0);
        tally.titles.push(0);
        tally.alone.push(0);
        tally.starts.push(0);
      }
      if (skip) continue;
      if (title) tally.titles[tally.at]++;
      else {
        tally.counts[tally.at]++;
        if (alone) tally.alone[tally.at]++;
        if (at === first) tally.starts[tally.at]++;
      }
    }
    this.fillAt = to;
    this.fillEntry = entry;
  };

  // The start buckets: for each first character and first two characters
  // of the words, the words that begin so, most frequent first (the first
  // word of equal counts first). The words are dealt out to their buckets
  // in the order of their numbers, then each bucket is sorted, a slice at a
  // time, until `deadline`; true once all are.
  Index.prototype.layOutBuckets = function (deadline) {
    var terms = this.terms.length, counts = this.termCount, t, k, keys, size, offsets, data, b, buckets = this.bucketKeys.length;
    var most, from, to, work = 0, bucket;
    if (!this.bucketData) {
      size = new Int32Array(buckets + 1);
      for (t = 0; t < terms; t++) {
        size[this.termBucket1[t]]++;
        if (this.termBucket2[t] >= 0) size[this.termBucket2[t]]++;
      }
      offsets = new Int32Array(buckets + 1);
      for (b = 0; b < buckets; b++) offsets[b + 1] = offsets[b] + size[b];
      data = new Int32Array(offsets[buckets]);
      size = offsets.slice(0, buckets); // now the next free place of each
      for (t = 0; t < terms; t++) {
        data[size[this.termBucket1[t]]++] = t;
        if (this.termBucket2[t] >= 0) data[size[this.termBucket2[t]]++] = t;
      }
      for (most = 0, t = 0; t < terms; t++) if (counts[t] > most) most = counts[t];
      this.bucketData = data;
      this.bucketOffsets = offsets;
      this.bucketMost = most;
      this.bucketSortAt = 0;
      if (now() > deadline) return false;
    }
    data = this.bucketData;
    offsets = this.bucketOffsets;
    most = this.bucketMost;
    for (; this.bucketSortAt < buckets; this.bucketSortAt++) {
      from = offsets[this.bucketSortAt];
      to = offsets[this.bucketSortAt + 1];
      bucket = data.subarray(from, to);
      if ((most + 1) * terms < 9007199254740992) {
        // One number per word that sorts as (count falling, number rising).
        keys = new Float64Array(to - from);
        for (k = 0; k < keys.length; k++) keys[k] = (most - counts[bucket[k]]) * terms + bucket[k];
        keys.sort();
        for (k = 0; k < keys.length; k++) bucket[k] = keys[k] % terms;
      } else {
        bucket.sort(function (x, y) { return counts[y] - counts[x] || x - y; });
      }
      work += to - from + 64;
      if (work >= COUNT_PIECE / 4) {
        work = 0;
        if (now() > deadline) {
          this.bucketSortAt++;
          return false;
        }
      }
    }
    this.starting = new Map();
    for (b = 0; b < buckets; b++) this.starting.set(this.bucketKeys[b], data.subarray(offsets[b], offsets[b + 1]));
    this.bucketData = null;
    this.bucketOffsets = null;
    this.bucketKeys = null;
    this.bucketNumbers = null;
    this.termBucket1 = null;
    this.termBucket2 = null;
    this.bucketsReady = true;
    return true;
  };

  // The pages a word is on, with its counts there: { pages, counts,
  // titles, alone, starts } where counts leave out repeated text, titles
  // counts it in the title, alone as a text of its own and starts at the
  // start of a text (see rank).
  Index.prototype.countPages = function (positions) {
    var tally = this.newTally(false);
    this.countInto(positions, 0, positions.length, tally);
    return this.closeTally(tally);
  };

  // A count in progress: with `own`, it has a page table of its own, so
  // that it can be carried on later while other lists are counted.
  Index.prototype.newTally = function (own) {
    var slot = own ? null : this.countSlot, pages = this.pageLinks.length;
    if (!slot || slot.length < pages) {
      slot = new Int32Array(pages).fill(-1);
      if (!own) this.countSlot = slot;
    }
    return { slot: slot, done: 0, last: -1, at: -1, entry: -1, pages: [], counts: [], titles: [], alone: [], starts: [] };
  };

  // Counts positions[from, to) into the tally.
  Index.prototype.countInto = function (positions, from, to, tally) {
    var k, e = tally.entry, page, last = tally.last, at = tally.at, slot = tally.slot, counts = tally.counts, titles = tally.titles, alone = tally.alone, starts = tally.starts;
    var tokenEntry = this.tokenEntry;
    for (k = from; k < to; k++) {
      e = tokenEntry ? tokenEntry[positions[k]] : this.entryAt(positions[k], e);
      page = this.entryPage[e];
      if (page !== last) {
        at = slot[page];
        if (at < 0) {
          at = slot[page] = tally.pages.length;
          tally.pages.push(page);
          counts.push(0);
          titles.push(0);
          alone.push(0);
          starts.push(0);
        }
        last = page;
      }
      if (this.boilerplate[e]) continue;
      if (this.pageFirst[page] === e && this.pageTitled[page]) titles[at]++;
      else {
        counts[at]++;
        if (this.entryEnd[e] - this.entryStart[e] <= 2) alone[at]++;
        if (this.entryStart[e] === positions[k]) starts[at]++;
      }
    }
    tally.last = last;
    tally.at = at;
    tally.entry = e;
    tally.done = to;
  };

  Index.prototype.closeTally = function (tally) {
    for (var k = 0; k < tally.pages.length; k++) tally.slot[tally.pages[k]] = -1;
    return tallyArrays(tally);
  };

  // The counts per page of a word of the finished index; those of a word
  // with few positions are counted when first asked for, and kept.
  Index.prototype.countsOf = function (id) {
    return this.pageCounts[id] || (this.pageCounts[id] = this.countPages(this.listOf(id)));
  };

  // The entry that holds the token at `position`, of those read: the last
  // whose first token is not after it. `near` is an entry to try first
  // (the one of the position before, in a rising list), or -1.
  Index.prototype.entryAt = function (position, near) {
    var starts = this.entryStart, ends = this.entryEnd, low = 0, high = this.next, middle, stop, step;
    if (near >= 0 && starts[near] <= position) {
      if (position < ends[near]) return near;
      for (stop = Math.min(high, near + 8), middle = near + 1; middle < stop && starts[middle] <= position; middle++) {
        if (position < ends[middle]) return middle;
      }
      low = middle;
      // Further on: in steps that double, then halving the last.
      for (step = 16; low + step < high && starts[low + step] <= position; step *= 2) low += step;
      if (low + step < high) high = low + step;
    }
    while (low < high) {
      middle = (low + high) >>> 1;
      if (starts[middle] <= position) low = middle + 1;
      else high = middle;
    }
    return low - 1;
  };

  // The positions of a word, once laid out.
  Index.prototype.listOf = function (id) {
    return this.listData.subarray(this.listStart[id], this.listStart[id + 1]);
  };

  // The positions of the words `ids`: while the index is still being read,
  // found by going through the tokens read so far, once for all of them.
  // While the lists are being laid out, the tokens before fillAt are in
  // them already (their places in tokenTerm hold entries by then), and only
  // the rest are gone through.
  Index.prototype.listsOf = function (ids) {
    var lists = [], slot, k, t = 0, n = this.tokenCount, tokenTerm = this.tokenTerm, at, data = this.listData;
    if (this.listsReady) {
      for (k = 0; k < ids.length; k++) lists.push(this.listOf(ids[k]));
      return lists;
    }
    slot = new Map();
    for (k = 0; k < ids.length; k++) {
      lists.push(data ? Array.from(data.subarray(this.listStart[ids[k]], this.listCursor[ids[k]])) : []);
      slot.set(ids[k], k);
    }
    if (data) t = this.fillAt;
    if (ids.length === 1) {
      for (at = ids[0]; t < n; t++) if (tokenTerm[t] === at) lists[0].push(t);
    } else {
      for (; t < n; t++) {
        at = slot.get(tokenTerm[t]);
        if (at !== undefined) lists[at].push(t);
      }
    }
    return lists;
  };

  Index.prototype.buildAll = function () {
    while (!this.build(Infinity)) {}
    return this;
  };

  // Whether the entry is the title of its page: the page's first text,
  // unless that is long or part of a menu or footer (see finish).
  Index.prototype.isTitle = function (entry) {
    var page = this.entryPage[entry];
    return page >= 0 && this.pageFirst[page] === entry && this.pageTitled[page] && !this.boilerplate[entry];
  };

  // The page's title, or null.
  Index.prototype.titleOf = function (page) {
    var first = this.pageFirst[page], text;
    if (!this.isTitle(first)) return null;
    text = decodeText(this.strings[first]).replace(/^\s+|\s+$/g, "");
    return text !== "" && text.length <= TITLE_MAX_LENGTH ? text : null;
  };

  // ---- Searching --------------------------------------------------------------

  function oneEditApart(a, b) {
    var la = a.length, lb = b.length, i = 0, j, k;
    if (Math.abs(la - lb) > 1) return false;
    while (i < la && i < lb && a.charCodeAt(i) === b.charCodeAt(i)) i++;
    if (la === lb) {
      if (i === la) return false;
      // One changed, or two neighbours swapped.
      if (a.slice(i + 1) === b.slice(i + 1)) return true;
      return i + 1 < la && a.charCodeAt(i) === b.charCodeAt(i + 1) && a.charCodeAt(i + 1) === b.charCodeAt(i) &&
        a.slice(i + 2) === b.slice(i + 2);
    }
    j = la > lb ? i + 1 : i;
    k = la > lb ? i : i + 1;
    return a.slice(j) === b.slice(k);
  }

  // Whether the words, one edit apart, differ only in letters: a number, a
  // version or a code with a digit changed, added or dropped is another one
  // (65535 is no misspelling of 65534), not the same one mistyped.
  var digit = /\p{N}/u;
  function differInLettersOnly(a, b) {
    var i = 0, j = a.length, k = b.length;
    while (i < j && i < k && a.charCodeAt(i) === b.charCodeAt(i)) i++;
    while (j > i && k > i && a.charCodeAt(j - 1) === b.charCodeAt(k - 1)) {
      j--;
      k--;
    }
    return !digit.test(a.slice(i, j)) && !digit.test(b.slice(i, k));
  }

  // What a query word stands for in the index, as choices of which a page
  // must hold one: the word itself (weight 1); when it is being typed, the
  // longer words it begins, taken together as one (so that their rarity is
  // that of the start typed, and a whole word ranks above them); for a long
  // word found nowhere, the words one letter away. Each choice is
  // { lists: [postings...], weight, terms: [words], typo }. With
  // `uncorrected`, a word found nowhere is not tried with a letter wrong;
  // `inPhrase` says that the word is one of a phrase.
  Index.prototype.choicesFor = function (word, prefix, uncorrected, inPhrase) {
    var choices = [], id = this.termIds.get(word), t, term, found = [], counts = this.termCount, self = this, bucket, lists;
    var most = !this.finished ? MAX_VARIANTS_READING : word.length < 3 && !inPhrase ? MAX_VARIANTS : MAX_VARIANTS_LONGER;
    if (id !== undefined) choices.push({ ids: [id], weight: 1, terms: [word], typo: false });
    if (prefix && this.bucketsReady) {
      // Most frequent first: the first that match are those kept.
      bucket = this.starting.get(word.slice(0, 2)) || [];
      for (t = 0; t < bucket.length && found.length < most; t++) {
        term = this.terms[bucket[t]];
        if (term.length > word.length && term.lastIndexOf(word, 0) === 0) found.push(bucket[t]);
      }
    } else if (prefix) {
      for (t = 0; t < this.terms.length; t++) {
        term = this.terms[t];
        if (term.length > word.length && term.charCodeAt(0) === word.charCodeAt(0) && term.lastIndexOf(word, 0) === 0) found.push(t);
      }
      if (found.length > most) {
        found.sort(function (x, y) { return counts[y] - counts[x]; });
        found.length = most;
      }
    }
    if (found.length > 0) {
      choices.push({ ids: found, weight: PREFIX_WEIGHT, terms: found.map(function (x) { return self.terms[x]; }), typo: false, prefix: true });
    }
    if (choices.length === 0 && word.length >= 5 && !uncorrected) {
      for (t = 0; t < this.terms.length; t++) {
        if (oneEditApart(word, this.terms[t]) && differInLettersOnly(word, this.terms[t])) found.push(t);
      }
      found.sort(function (x, y) { return counts[y] - counts[x]; });
      for (t = 0; t < found.length && t < 3; t++) {
        choices.push({ ids: [found[t]], weight: TYPO_WEIGHT, terms: [this.terms[found[t]]], typo: true });
      }
    }
    // The lists of positions, all at once.
    lists = this.listsOf(choices.reduce(function (all, choice) { return all.concat(choice.ids); }, []));
    for (t = 0; t < choices.length; t++) choices[t].lists = lists.splice(0, choices[t].ids.length);
    return choices;
  };

  // Token numbers where the words of a phrase stand one after the other on
  // one page (the positions of its first word). Each word is given as lists
  // of positions.
  Index.prototype.phraseStarts = function (words) {
    return this.onOnePage(phraseRuns(words), words.length);
  };

  // Of the sorted token numbers `starts`, those whose run of `length` tokens
  // lies on one page: the last tokens of a page are followed by the first
  // of the next, which is no part of the page's text.
  Index.prototype.onOnePage = function (starts, length) {
    var kept = [], k, p, c = 0, changes = this.pageChanges, n = changes.length;
    for (k = 0; k < starts.length; k++) {
      p = starts[k];
      while (c < n && changes[c] <= p) c++;
      if (c < n && changes[c] < p + length) continue;
      kept.push(p);
    }
    return kept;
  };

  // Token numbers where the words stand one after the other, sorted. The
  // runs are found from the word with the fewest positions, and kept while
  // each other word stands where it should, so that the common words of a
  // long phrase cost a look-up per run left rather than a pass over all
  // their positions.
  function phraseRuns(words) {
    var sizes = [], rarest = 0, starts = [], kept, found, i, k, l, p, list, at;
    for (k = 0; k < words.length; k++) {
      for (sizes[k] = 0, l = 0; l < words[k].length; l++) sizes[k] += words[k][l].length;
      if (sizes[k] < sizes[rarest]) rarest = k;
    }
    for (l = 0; l < words[rarest].length; l++) {
      for (i = 0; i < words[rarest][l].length; i++) if ((p = words[rarest][l][i] - rarest) >= 0) starts.push(p);
    }
    starts.sort(function (x, y) { return x - y; });
    for (k = 0; k < words.length && starts.length > 0; k++) {
      if (k === rarest) continue;
      // Each of the word's lists and the runs, both in order: the shorter
      // looked up in the longer.
      found = new Uint8Array(starts.length);
      for (l = 0; l < words[k].length; l++) {
        list = words[k][l];
        if (list.length < starts.length) {
          for (i = 0, at = 0; i < list.length; i++) {
            at = lowerBound(starts, list[i] - k, at);
            if (at < starts.length && starts[at] === list[i] - k) found[at] = 1;
          }
        } else {
          for (i = 0, at = 0; i < starts.length; i++) {
            at = lowerBound(list, starts[i] + k, at);
            if (at < list.length && list[at] === starts[i] + k) found[i] = 1;
          }
        }
      }
      for (kept = [], i = 0; i < starts.length; i++) if (found[i]) kept.push(starts[i]);
      starts = kept;
    }
    return starts;
  }

  // Reads a query into parts, each with its choices (see choicesFor), and
  // notes the words corrected and the words to mark. A part that comes
  // again (the same word or phrase, both typed whole or both still being
  // typed) asks for nothing more: it is read once, so that repeating it
  // neither weighs it more nor costs more. Once a word is found nowhere,
  // no page can match, and the words after it are not tried with a letter
  // wrong (each try goes through all the words of the index).
  Index.prototype.plan = function (query) {
    var parts = parseQuery(query), plan = { parts: [], corrections: [], whole: new Set(), prefixes: [], empty: parts.length === 0 };
    var i, w, c, part, choices, item, words, wholeWords, wholeOnly, weight, missing, last, asked = new Set(), key, hopeless = false;
    for (i = 0; i < parts.length; i++) {
      part = parts[i];
      key = (part.prefix ? "+" : "-") + part.words.join(" ");
      if (asked.has(key)) continue;
      asked.add(key);
      item = { words: part.words, choices: [] };
      words = [];
      wholeWords = [];
      wholeOnly = true;
      weight = 1;
      missing = false;
      for (w = 0; w < part.words.length; w++) {
        last = part.prefix && w === part.words.length - 1;
        choices = this.choicesFor(part.words[w], last, hopeless, part.words.length > 1);
        if (choices.length === 0) missing = hopeless = true;
        else if (choices[0].typo) plan.corrections.push([part.words[w], choices[0].terms[0]]);
        if (last) plan.prefixes.push(part.words[w]);
        // Words found whole are marked whole; for the start of a word, only
        // what was typed is marked.
        for (c = 0; c < choices.length; c++) {
          if (!choices[c].prefix) choices[c].terms.forEach(function (term) { plan.whole.add(term); });
        }
        if (part.words.length === 1) {
          item.choices = choices;
        } else {
          if (choices.length > 0 && choices[0].weight < weight) weight = choices[0].weight;
          words.push(choices.reduce(function (all, choice) { return all.concat(choice.lists); }, []));
          wholeWords.push(choices.reduce(function (all, choice) { return choice.prefix || choice.typo ? all : all.concat(choice.lists); }, []));
          if (choices.length > 0 && choices[choices.length - 1].prefix) wholeOnly = false;
        }
      }
      if (part.words.length > 1 && !missing) {
        // Where the phrase stands with every word whole, when that differs.
        item.choices = [{ lists: [this.phraseStarts(words)], ids: [-1], weight: weight, terms: [], typo: false }];
        if (!wholeOnly || weight < 1) item.choices[0].wholeLists = [this.phraseStarts(wholeWords)];
      }
      plan.parts.push(item);
    }
    return plan;
  };

  // Ranks the pages for a query. Gives { total, pages: [page numbers best
  // first], scores, plan, positions }, where positions maps some of the
  // first pages to their positions of each part (see positionsOn).
  Index.prototype.rank = function (query) {
    var plan = this.plan(query), pages = this.pageLinks.length, parts = plan.parts, result = { total: 0, pages: [], scores: null, plan: plan, positions: new Map() };
    if (plan.empty || pages === 0) return result;
    var scores = new Float64Array(pages), present = new Int32Array(pages), best = new Float64Array(pages), seen = new Uint8Array(pages);
    var tf = new Float64Array(pages), titleHits = new Int32Array(pages), alone = new Int32Array(pages), stamp = new Uint8Array(pages);
    var starts = new Int32Array(pages), w = this.weights;
    // A page that holds a part only in repeated text (its menu) is found,
    // but after those that hold it as text of their own: `owned` counts the
    // parts a page holds so, `held` whether it holds the part at hand. A
    // word's rarity is that of the pages that hold it as their own text.
    var owned = new Int32Array(pages), held = new Uint8Array(pages);
    var average = Math.max(1, (this.finished ? this.totalTokens : this.tokenCount) / pages);
    var partIdf = [], i, c, l, k, page, positions, touched, df, idf, score, choice, t, maxIdf, counted;
    for (i = 0; i < parts.length; i++) {
      best.fill(0);
      seen.fill(0);
      held.fill(0);
      maxIdf = 0;
      parts[i].own = 0; // its positions outside repeated text
      for (c = 0; c < parts[i].choices.length; c++) {
        choice = parts[i].choices[c];
        touched = [];
        for (l = 0; l < choice.lists.length; l++) {
          positions = choice.lists[l];
          counted = this.finished && choice.ids[l] >= 0 ? this.countsOf(choice.ids[l]) : this.countPages(positions);
          for (k = 0; k < counted.pages.length; k++) {
            page = counted.pages[k];
            if (stamp[page] === 0) {
              stamp[page] = 1;
              tf[page] = 0;
              titleHits[page] = 0;
              alone[page] = 0;
              starts[page] = 0;
              touched.push(page);
            }
            tf[page] += counted.counts[k];
            titleHits[page] += counted.titles[k];
            alone[page] += counted.alone[k];
            starts[page] += counted.starts[k];
            parts[i].own += counted.counts[k] + counted.titles[k];
          }
        }
        for (df = 0, k = 0; k < touched.length; k++) {
          page = touched[k];
          if (tf[page] + titleHits[page] > 0) {
            held[page] = 1;
            df++;
          }
        }
        idf = Math.log(1 + (pages - df + 0.5) / (df + 0.5));
        if (idf > maxIdf) maxIdf = idf;
        for (k = 0; k < touched.length; k++) {
          page = touched[k];
          stamp[page] = 0;
          seen[page] = 1;
          t = tf[page];
          score = idf * (t * (w.k1 + 1)) / (t + w.k1 * (1 - w.b + w.b * this.pageTokens[page] / average));
          if (titleHits[page] > 0) score += idf * w.title;
          if (alone[page] > 0) score += idf * w.emphasis * alone[page] / (alone[page] + 1);
          if (starts[page] > 0) score += idf * w.starts * starts[page] / (starts[page] + 1);
          score *= choice.weight;
          if (score > best[page]) best[page] = score;
        }
      }
      partIdf.push(maxIdf);
      for (page = 0; page < pages; page++) {
        if (seen[page]) {
          present[page]++;
          owned[page] += held[page];
          scores[page] += best[page];
        }
      }
    }
    var candidates = [];
    for (page = 0; page < pages; page++) if (present[page] === parts.length) candidates.push(page);
    function better(x, y) {
      return owned[y] - owned[x] || scores[y] - scores[x] || x - y;
    }
    if (w.link > 0) {
      for (k = 0; k < candidates.length; k++) scores[candidates[k]] += w.link * this.linkMatch(plan, partIdf, candidates[k]);
    }
    candidates.sort(better);
    // On the best pages: words close together, in the query's order; the
    // best passage; the query set apart as a heading or a term defined.
    // For a query of more than NEAR_PARTS parts, of its first NEAR_PARTS.
    var near = parts.length > NEAR_PARTS ? { parts: parts.slice(0, NEAR_PARTS) } : plan, nearParts = near.parts.length;
    var evidence = candidates.length > 0 ? this.evidenceOf(near, partIdf) : null;
    if (candidates.length > 0 && (nearParts > 1 || evidence)) {
      var pool = candidates.slice(0, nearParts > 1 ? PROXIMITY_POOL : PASSAGE_POOL), where = this.positionsOn(near, pool), gap;
      for (k = 0; k < pool.length; k++) {
        page = pool[k];
        for (i = 0; i + 1 < nearParts; i++) {
          gap = closestGap(where[k][i], where[k][i + 1], parts[i].words.length);
          if (gap < Infinity) scores[page] += Math.min(partIdf[i], partIdf[i + 1]) * 2 / gap;
        }
        if (evidence && k < PASSAGE_POOL) scores[page] += evidence(where[k], page);
      }
      candidates.sort(better);
      // The positions on the first pages, kept for their snippets (the
      // pages of the pool stay above the others), when they are of every
      // part.
      var first = new Map();
      for (k = 0; k < pool.length && near === plan; k++) first.set(pool[k], where[k]);
      for (k = 0; k < FIRST_RESULTS && k < candidates.length && near === plan; k++) result.positions.set(candidates[k], first.get(candidates[k]));
    }
    result.total = candidates.length;
    result.pages = candidates;
    result.scores = scores;
    return result;
  };

  // Whether a text ends a sentence or a heading's number, so that what
  // follows it does not carry on its sentence; whether it ends a clause;
  // whether it carries on a sentence (begins with a small letter).
  var endsSentence = /(^|[.:;!?\u2014\u2013\u00b6]|[0-9])\s*$/, endsClause = /[.,;]\s*$/, beginsLowerCase = /^\s*\p{Ll}/u;

  // The evidence on a page beyond its counts: a function of the sorted
  // positions of each part of the query on a page and the page, that gives
  // what the page's score gains, or null when there is none to look for.
  // Two kinds:
  //
  // The best passage: the pages are scored again as BM25 scores passages
  // of PASSAGE_TOKENS words, and the best passage of each counts, so that
  // a long page with a section about the query is not outweighed by one
  // that mentions its words all over. A part's rarity among passages is
  // that of its positions outside repeated text among as many passages as
  // the site's words make, each a half step from the next.
  //
  // A heading or a term defined: a short text made mostly of the query's
  // words, in which every part stands, that does not carry on the sentence
  // before it or end a clause, and is followed by a longer text that does
  // not carry on a sentence either (the definition, the section under the
  // heading). It adds the rarity of the query's parts times the share of
  // that text they make, for the best such text of the page; a longer word
  // that the word being typed begins counts as PREFIX_WEIGHT of a word.
  // (Only for queries of up to 30 parts, whose parts fit in a bit mask.)
  Index.prototype.evidenceOf = function (plan, partIdf) {
    var self = this, w = this.weights, parts = plan.parts, count = parts.length, span = w.passageTokens, k1 = w.k1;
    var total = this.finished ? this.totalTokens : this.tokenCount, passages = Math.max(1, total / (span / 2)), passageIdf = [];
    var rarity = 0, wholeLists = [], i, c, df;
    for (i = 0; i < count; i++) {
      wholeLists.push([]);
      for (df = parts[i].own, c = 0; c < parts[i].choices.length; c++) {
        if (!parts[i].choices[c].prefix && !parts[i].choices[c].typo) wholeLists[i] = wholeLists[i].concat(parts[i].choices[c].wholeLists || parts[i].choices[c].lists);
      }
      df = Math.min(df, passages);
      passageIdf.push(Math.log(1 + (passages - df + 0.5) / (df + 0.5)));
      rarity += partIdf[i];
    }
    // Evidence that could not move a score by MIN_GAIN is not looked for
    // (a word on nearly every page).
    var passage = w.passage * passageIdf.reduce(function (sum, idf) { return sum + idf * (k1 + 1); }, 0) >= MIN_GAIN;
    var defined = w.defined * rarity >= MIN_GAIN && count <= 30, all = (1 << count) - 1, tf = new Float64Array(count), cursor = new Int32Array(count), ends = this.entryEnd;
    var wordsOf = parts.map(function (part) { return part.words.length; });
    // Whether the part's position is of its words found whole, rather than
    // of longer words that the word being typed begins.
    function isWhole(part, position) {
      for (var l = 0, list; l < wholeLists[part].length; l++) {
        list = wholeLists[part][l];
        if (list[lowerBound(list, position)] === position) return true;
      }
      return false;
    }
    if (!passage && !defined) return null;
    return function (where, page) {
      var n = 0, k, j, best = 0, from, to, sum, part, entry = -1, e, mask = 0, words = 0, term = 0, gain = 0, first = 0, exact, size;
      var positions, owners;
      for (i = 0; i < count; i++) n += where[i].length;
      if (n === 0) return 0;
      // The parts' positions, merged in order.
      if (count === 1) {
        positions = where[0];
        owners = null;
      } else {
        positions = new Int32Array(n);
        owners = new Int32Array(n);
        cursor.fill(0);
        for (k = 0; k < n; k++) {
          for (part = -1, i = 0; i < count; i++) {
            if (cursor[i] < where[i].length && (part < 0 || where[i][cursor[i]] < where[part][cursor[part]])) part = i;
          }
          positions[k] = where[part][cursor[part]++];
          owners[k] = part;
        }
      }
      if (passage) {
        tf.fill(0);
        for (from = 0, to = 0; from < n; from++) {
          for (; to < n && positions[to] < positions[from] + span; to++) tf[owners ? owners[to] : 0]++;
          for (sum = 0, i = 0; i < count; i++) if (tf[i] > 0) sum += passageIdf[i] * tf[i] * (k1 + 1) / (tf[i] + k1);
          if (sum > best) best = sum;
          tf[owners ? owners[from] : 0]--;
        }
        gain += w.passage * best;
      }
      if (defined) {
        // The texts the positions are in, each with the parts it holds and
        // how many of the query's words (at most) it holds; until one
        // made of nothing else is found.
        for (k = 0; k <= n && term < 1; k++) {
          e = k === n ? -2 : entry >= 0 && positions[k] < ends[entry] ? entry : self.entryAt(positions[k], entry);
          if (e !== entry) {
            size = entry >= 0 ? ends[entry] - self.entryStart[entry] : 0;
            if (mask === all && size > 0 && words * 2 >= size && words > term * size && self.heads(entry, size)) {
              for (exact = 0, j = first; j < k; j++) {
                part = owners ? owners[j] : 0;
                exact += wordsOf[part] * (isWhole(part, positions[j]) ? 1 : PREFIX_WEIGHT);
              }
              if (exact * 2 >= size && self.headsText(entry)) term = Math.max(term, Math.min(1, exact / size));
            }
            entry = e;
            first = k;
            mask = 0;
            words = 0;
          }
          if (k === n) break;
          part = owners ? owners[k] : 0;
          mask |= 1 << part;
          words += wordsOf[part];
        }
        gain += w.defined * rarity * term;
      }
      return gain;
    };
  };

  // Whether the entry, of `size` words, stands where a heading or a term
  // defined would (see evidenceOf): not the title, and followed by a longer
  // text. headsText: and whether the texts around it read as such.
  Index.prototype.heads = function (entry, size) {
    var next = this.entryAfter[entry];
    return next >= 0 && this.entryEnd[next] - this.entryStart[next] > size && !this.isTitle(entry);
  };

  Index.prototype.headsText = function (entry) {
    var next = this.entryAfter[entry], before = this.entryBefore[entry];
    if (endsClause.test(this.textOf(entry)) || beginsLowerCase.test(this.textOf(next))) return false;
    return before < 0 || this.boilerplate[before] || this.isTitle(before) || endsSentence.test(this.textOf(before));
  };

  // How well the page's file name (its link's last part, without the
  // extension) names what was asked: the rarity of the query's parts all of
  // whose words are words of the name, times the share of the name's words
  // that the query holds.
  Index.prototype.linkMatch = function (plan, partIdf, page) {
    var name = this.linkWords[page], i, w, words, found, rarity = 0, used = 0, hit;
    if (name === undefined) {
      name = this.pageLinks[page].replace(/^.*\//, "").replace(/\.[A-Za-z0-9]{1,5}$/, "");
      name = this.linkWords[page] = wordsOf(name);
    }
    if (name.length === 0) return 0;
    for (i = 0; i < plan.parts.length; i++) {
      words = plan.parts[i].words;
      for (w = 0; w < words.length && name.indexOf(words[w]) >= 0; w++) {}
      if (w === words.length) break;
    }
    if (i === plan.parts.length) return 0; // no part named: most pages
    hit = new Uint8Array(name.length);
    for (i = 0; i < plan.parts.length; i++) {
      words = plan.parts[i].words;
      found = 0;
      for (w = 0; w < words.length; w++) {
        var at = name.indexOf(words[w]);
        if (at >= 0) {
          found++;
          hit[at] = 1;
        }
      }
      if (found === words.length) rarity += partIdf[i];
    }
    for (i = 0; i < hit.length; i++) used += hit[i];
    return rarity * used / name.length;
  };

  // The smallest distance from a position in `a` to one in `b`, 1 when b
  // follows a at once (after `span` words of a); out of order counts double.
  // A b within the words of a is a word of a, not one beside it.
  function closestGap(a, b, span) {
    var i = 0, j = 0, gap = Infinity, d;
    while (i < a.length && j < b.length) {
      d = b[j] - a[i];
      if (d >= span) gap = Math.min(gap, d - span + 1);
      else if (d < 0) gap = Math.min(gap, 2 * (2 - d));
      if (a[i] < b[j]) i++;
      else j++;
    }
    return gap;
  }

  // The first index of the sorted `list` whose value is at least `value`,
  // from `from` on (0 if not given).
  function lowerBound(list, value, from) {
    var low = from || 0, high = list.length, middle;
    while (low < high) {
      middle = (low + high) >>> 1;
      if (list[middle] < value) low = middle + 1;
      else high = middle;
    }
    return low;
  }

  // For each page of `pool`, for each part of the plan, the sorted token
  // positions of that part on that page; with `repeated`, also those in
  // text repeated across pages. A page whose tokens are one range is looked
  // up in each list; the others are found by going through the lists.
  Index.prototype.positionsOn = function (plan, pool, repeated) {
    var slot = null, where = [], k, i, c, l, positions, p, e, at, lists, page, to, list, plain, ranges, r, ends = this.entryEnd;
    for (k = 0; k < pool.length; k++) {
      where.push([]);
      for (i = 0; i < plan.parts.length; i++) where[k].push([]);
      page = pool[k];
      if (this.pageTokenEnd[page] - this.pageTokenStart[page] !== this.pageTokenAll[page]) {
        if (!slot) slot = new Int32Array(this.pageLinks.length).fill(-1);
        slot[page] = k;
      }
    }
    for (i = 0; i < plan.parts.length; i++) {
      lists = 0;
      for (c = 0; c < plan.parts[i].choices.length; c++) {
        for (l = 0; l < plan.parts[i].choices[c].lists.length; l++) {
          positions = plan.parts[i].choices[c].lists[l];
          lists++;
          for (k = 0; k < pool.length; k++) {
            page = pool[k];
            if (slot && slot[page] >= 0) continue;
            list = where[k][i];
            to = this.pageTokenEnd[page];
            // With no repeated text on the page, no entry need be looked up;
            // once all is read, its ranges are enough.
            plain = repeated || this.pageTokens[page] === this.pageTokenAll[page];
            ranges = plain || !this.finished ? null : this.repeatedRanges(page);
            for (p = lowerBound(positions, this.pageTokenStart[page]), e = -1, r = 0; p < positions.length && positions[p] < to; p++) {
              if (ranges) {
                while (r < ranges.length && ranges[r + 1] <= positions[p]) r += 2;
                if (r < ranges.length && ranges[r] <= positions[p]) continue;
              } else if (!plain) {
                if (e < 0 || positions[p] >= ends[e]) e = this.entryAt(positions[p], e);
                if (this.boilerplate[e]) continue;
              }
              list.push(positions[p]);
            }
          }
          if (!slot) continue;
          for (p = 0, e = -1; p < positions.length; p++) {
            e = this.entryAt(positions[p], e);
            at = slot[this.entryPage[e]];
            if (at >= 0 && (repeated || !this.boilerplate[e])) where[at][i].push(positions[p]);
          }
        }
      }
      if (lists > 1) for (k = 0; k < pool.length; k++) where[k][i] = Int32Array.from(where[k][i]).sort();
    }
    return where;
  };

  // The tokens of the page's repeated text, of the finished index, as
  // [start, end) ranges in order (kept per page once worked out: a page
  // has few, its menus and footers).
  Index.prototype.repeatedRanges = function (page) {
    var kept = this.pageRepeated || (this.pageRepeated = []), ranges = kept[page], e, last;
    if (ranges) return ranges;
    ranges = [];
    for (e = this.pageFirst[page]; e >= 0; e = this.entryAfter[e]) {
      if (!this.boilerplate[e] || this.entryEnd[e] === this.entryStart[e]) continue;
      last = ranges.length - 1;
      if (last > 0 && ranges[last] === this.entryStart[e]) ranges[last] = this.entryEnd[e];
      else ranges.push(this.entryStart[e], this.entryEnd[e]);
    }
    return (kept[page] = new Int32Array(ranges));
  };

  // Where the typed start `prefix` (folded) of the word text[start, end)
  // ends in the text, when folding changed the word's length ("Paket" of
  // "Paketgröße", "große" of "großen", "cafe" of a decomposed "café"): the
  // shortest start of the word that folds to something beginning with it,
  // with the marks that follow it. The whole word when there is none.
  function typedEnd(text, start, end, prefix) {
    var cut;
    for (cut = start + 1; cut < end; cut++) {
      if (fold(text.slice(start, cut)).lastIndexOf(prefix, 0) === 0) break;
    }
    while (cut < end && /[\p{M}\udc00-\udfff]/u.test(text.charAt(cut))) cut++;
    return cut;
  }

  // The ranges of `text` to mark for the plan's words: whole words, or the
  // typed start of a word being typed. Sorted, without overlaps. Given the
  // text's first token `from` and the tokens that match (see
  // markedTokens), only those are marked: the words of a phrase where they
  // stand as the phrase, not each of them wherever it is.
  function marksIn(text, plan, from, marked) {
    var hits = [], token = from;
    eachWord(text, function (start, end, word) {
      var k, stop = -1;
      if (marked && !marked.has(token++)) return;
      if (plan.whole.has(word)) stop = end;
      for (k = 0; k < plan.prefixes.length && stop < 0; k++) {
        if (word.lastIndexOf(plan.prefixes[k], 0) === 0) stop = word.length === end - start ? start + plan.prefixes[k].length : typedEnd(text, start, end, plan.prefixes[k]);
      }
      if (stop < 0 && marked) stop = end;
      if (stop >= 0) addHit(hits, start, stop);
    });
    return hits;
  }

  // Adds [start, stop) after the sorted `hits`, as one with the last if
  // they touch: the characters of a word of Han or kana, or of words
  // written without a space between them, are one mark, not one each.
  function addHit(hits, start, stop) {
    if (hits.length > 0 && hits[hits.length - 1][1] === start) hits[hits.length - 1][1] = stop;
    else hits.push([start, stop]);
  }

  // The tokens that match the plan's parts at `where` (the positions of
  // each part, a phrase's those of its first word): a phrase's words after
  // the first too.
  function markedTokens(plan, where) {
    var marked = new Set(), i, p, k, n;
    for (i = 0; i < where.length; i++) {
      n = plan.parts[i].words.length;
      for (p = 0; p < where[i].length; p++) for (k = 0; k < n; k++) marked.add(where[i][p] + k);
    }
    return marked;
  }

  // Decoded text of an entry.
  Index.prototype.textOf = function (entry) {
    var text = this.strings[entry];
    return text.indexOf("&") >= 0 ? decodeText(text) : text;
  };

  function startsTight(text) {
    return /^[.,;:!?)\]}\u2019'%]/.test(text);
  }

  function endsTight(text) {
    return /[(\[{\u2018]$/.test(text);
  }

  // Up to `most` passages of the page that show the query best: the texts
  // holding the most distinct parts of the query, rarer ones first, each
  // joined with its neighbours for context, at most `room` characters, the
  // words marked. [{ text, hits, entry }]
  Index.prototype.snippets = function (plan, page, positionsOfParts, most, room) {
    var perEntry = new Map(), i, p, e, info, chosen = [], list = [], self = this;
    for (i = 0; i < positionsOfParts.length; i++) {
      for (p = 0, e = -1; p < positionsOfParts[i].length; p++) {
        e = this.entryAt(positionsOfParts[i][p], e);
        if (this.boilerplate[e] || this.isTitle(e)) continue;
        info = perEntry.get(e);
        if (!info) {
          info = { entry: e, parts: 0, count: 0 };
          perEntry.set(e, info);
        }
        info.parts |= 1 << Math.min(i, 30);
        info.count++;
      }
    }
    perEntry.forEach(function (value) {
      var bits = value.parts, n = 0;
      while (bits) {
        n += bits & 1;
        bits >>>= 1;
      }
      value.distinct = n;
      list.push(value);
    });
    list.sort(function (a, b) { return b.distinct - a.distinct || b.count - a.count || a.entry - b.entry; });
    // Each passage shows its neighbours too: a text already shown in one is
    // not the heart of another.
    var covered = new Set(), shown, marked = markedTokens(plan, positionsOfParts);
    for (i = 0; i < list.length && chosen.length < most; i++) {
      e = list[i].entry;
      if (covered.has(e)) continue;
      shown = self.passage(plan, e, room, marked);
      shown.entries.forEach(function (x) { covered.add(x); });
      delete shown.entries;
      chosen.push(shown);
    }
    return chosen;
  };

  // An entry with its neighbours on the page, cut to about `room`
  // characters around its first mark; `marked` as marksIn takes it.
  Index.prototype.passage = function (plan, entry, room, marked) {
    var text = this.textOf(entry), before = this.entryBefore[entry], after = this.entryAfter[entry], hits, shown, joined, piece;
    var offset = 0, spans = [{ entry: entry, from: 0, to: text.length }], s;
    if (text.length > LONG_TEXT && text.length > room * 4 && marked) return this.longPassage(plan, entry, text, room, marked);
    while (before >= 0 && text.length < room * 2 && !this.boilerplate[before] && !this.isTitle(before)) {
      piece = this.textOf(before);
      joined = endsTight(piece) || startsTight(text) ? "" : " ";
      text = piece + joined + text;
      offset += piece.length + joined.length;
      for (s = 0; s < spans.length; s++) {
        spans[s].from += piece.length + joined.length;
        spans[s].to += piece.length + joined.length;
      }
      spans.push({ entry: before, from: 0, to: piece.length });
      before = this.entryBefore[before];
      if (offset > room) break;
    }
    while (after >= 0 && text.length - offset < room * 2 && !this.boilerplate[after]) {
      piece = this.textOf(after);
      text = text + (endsTight(text) || startsTight(piece) ? "" : " ");
      spans.push({ entry: after, from: text.length, to: text.length + piece.length });
      text += piece;
      after = this.entryAfter[after];
    }
    // The marks of each text, where it stands in the passage.
    spans.sort(function (x, y) { return x.from - y.from; });
    for (hits = [], s = 0; s < spans.length; s++) {
      marksIn(this.textOf(spans[s].entry), plan, this.entryStart[spans[s].entry], marked).forEach(function (hit) {
        hits.push([hit[0] + spans[s].from, hit[1] + spans[s].from]);
      });
    }
    shown = cutPassage(text, hits, offset, room);
    // The texts of which some part is shown.
    shown.entries = [];
    for (s = 0; s < spans.length; s++) if (spans[s].from < shown.end && spans[s].to > shown.start) shown.entries.push(spans[s].entry);
    shown.entry = entry;
    delete shown.start;
    delete shown.end;
    return shown;
  };

  // A text far longer than a passage (a page that is one long text) is not
  // walked whole for each passage: where every WORD_STEP-th of its words
  // begins is kept when first needed, and the passage is cut from around
  // its first marked word, with no neighbour (the passage never reaches
  // one). As passage() takes it, and gives the same.
  var LONG_TEXT = 1 << 16, WORD_STEP = 1024;

  Index.prototype.longPassage = function (plan, entry, text, room, marked) {
    var kept = this.wordPlaces || (this.wordPlaces = new Map()), places = kept.get(entry), base = this.entryStart[entry],
      stop = this.entryEnd[entry], token = stop, i, n, at, from, shown;
    if (!places) {
      places = [];
      for (i = 0, n = 0; (i = nextWord(text, i)) >= 0; n++) if (n % WORD_STEP === 0) places.push(wordStart);
      kept.set(entry, (places = Int32Array.from(places)));
    }
    marked.forEach(function (t) {
      if (t >= base && t < token) token = t;
    });
    if (token === stop) token = base;
    // Where that word begins: from the place kept before it.
    n = base + Math.floor((token - base) / WORD_STEP) * WORD_STEP;
    for (i = places[(n - base) / WORD_STEP]; (i = nextWord(text, i)) >= 0 && n < token; n++);
    at = i < 0 ? text.length : wordStart;
    // Marked from that word on; the text before it holds no mark.
    from = Math.max(0, at - room);
    shown = cutPassage(text.slice(from, at + room * 2), marksIn(text.slice(at, at + room * 2), plan, token, marked).map(function (hit) {
      return [hit[0] + at - from, hit[1] + at - from];
    }), 0, room);
    shown.before = shown.before || from > 0;
    shown.after = shown.after || from + shown.end < text.length;
    shown.entry = entry;
    shown.entries = [entry];
    delete shown.start;
    delete shown.end;
    return shown;
  };

  // The passage of `text` to show: about `room` characters around its first
  // hit from `offset` on, with the hits within it.
  function cutPassage(text, hits, offset, room) {
    var first, start, end, shown = [];
    first = offset;
    for (var h = 0; h < hits.length; h++) {
      if (hits[h][0] >= offset) {
        first = hits[h][0];
        break;
      }
    }
    start = 0;
    end = text.length;
    if (text.length > room) {
      start = Math.max(0, Math.min(first - Math.floor(room / 4), text.length - room));
      // Begin and end at word boundaries where there is one near.
      if (start > 0) {
        var space = text.indexOf(" ", start);
        if (space >= 0 && space - start < 20 && space < first) start = space + 1;
      }
      end = Math.min(text.length, start + room);
      if (end < text.length) {
        var back = text.lastIndexOf(" ", end);
        if (back > start + room - 20) end = back;
      }
      if (/[\udc00-\udfff]/.test(text.charAt(start))) start++;
      if (/[\ud800-\udbff]/.test(text.charAt(end - 1))) end--;
    }
    for (h = 0; h < hits.length; h++) {
      var a = Math.max(hits[h][0], start), b = Math.min(hits[h][1], end);
      if (a < b) addHit(shown, a - start, b - start);
    }
    return { text: text.slice(start, end), hits: shown, before: start > 0, after: end < text.length, start: start, end: end };
  }

  // The pages of a query from `offset`, at most `limit`, as plain data
  // (fit to post from a worker): { query, total, offset, corrections,
  // complete, results: [{ link, title, score, snippets }] }.
  Index.prototype.search = function (query, offset, limit, options) {
    var ranked = this.lastRanked && this.lastQuery === query && this.lastBuilt === this.next + this.finishAt ? this.lastRanked : this.rank(query);
    var most = (options && options.snippets) || 3, room = (options && options.room) || 240, shown, where, results = [], k, page, missing, found;
    this.lastRanked = ranked;
    this.lastQuery = query;
    this.lastBuilt = this.next + this.finishAt;
    offset = Math.max(0, offset || 0);
    shown = ranked.pages.slice(offset, offset + (limit || 10));
    // Positions that ranking found already, and the others.
    missing = shown.filter(function (page) { return !ranked.positions.has(page); });
    found = this.positionsOn(ranked.plan, missing);
    where = shown.map(function (page) { return ranked.positions.get(page) || found[missing.indexOf(page)]; });
    for (k = 0; k < shown.length; k++) {
      page = shown[k];
      results.push({
        link: this.pageLinks[page],
        title: this.titleOf(page),
        score: ranked.scores[page],
        snippets: this.snippets(ranked.plan, page, where[k], most, room),
      });
    }
    return {
      query: query,
      total: ranked.total,
      offset: offset,
      corrections: ranked.plan.corrections,
      complete: this.finished,
      pagesRead: this.pageLinks.length,
      results: results,
    };
  };

  // The texts of a page that hold a word of the query, in index order,
  // each text once, with its marks.
  Index.prototype.entriesFor = function (plan, page) {
    var marked = markedTokens(plan, this.positionsOn(plan, [page], true)[0]), entries = new Set(), list = [], seen = new Set(), self = this;
    marked.forEach(function (token) { entries.add(self.entryAt(token, -1)); });
    Array.from(entries).sort(function (x, y) { return x - y; }).forEach(function (entry) {
      var text = self.textOf(entry);
      if (seen.has(text)) return;
      seen.add(text);
      list.push({ index: entry, text: text, hits: marksIn(text, plan, self.entryStart[entry], marked) });
    });
    return list;
  };

  // options.pageCountsFrom: from how many positions a word gets its counts
  // per page (for tests; the default suits any site). options.weights: any
  // of { title, emphasis, starts, link, passage, defined, passageTokens,
  // k1, b } in place of the defaults (for measuring the ranking);
  // index.weights may also be changed later.
  function createIndex(strings, links, options) {
    return new Index(strings, links, options);
  }

  return {
    createIndex: createIndex,
    decodeText: decodeText,
    eachWord: eachWord,
    fold: fold,
    parseQuery: parseQuery,
    oneEditApart: oneEditApart,
    marksIn: marksIn,
  };
})();

// The entries come after the engine, so that a reader of this file that
// takes them as they arrive (the search page's worker) has the engine from
// the start.
var KeyString = [];
var KeyLink = [];
// Null until the count after the entries is read: a file that still has it
// null when run was cut short after a whole line, and lacks pages.
var RecordCount = null;

$DataBase$

// The number of entries. It comes after them so that the indexer can write
// the entries out as it finds them.
var RecordCount = $RecordCount$;

// SearchDatabase(query): see the top of this file. The index is built on the
// first call, and again when the entries have changed in number.
var SearchDatabase = (function () {
  "use strict";
  var index = null, built = -1, corrections = [];

  function SearchDatabase(query) {
    var ranked, results = [], k;
    if (!index || built !== KeyString.length) {
      index = ZanthorSearch.createIndex(KeyString, KeyLink).buildAll();
      built = KeyString.length;
    }
    ranked = index.rank(query);
    corrections = ranked.plan.corrections;
    for (k = 0; k < ranked.pages.length; k++) results.push(result(ranked, ranked.pages[k]));
    return results;
  }

  function result(ranked, page) {
    var entries = null, item = { link: index.pageLinks[page], title: index.titleOf(page), score: ranked.scores[page] }, current = index;
    Object.defineProperty(item, "entries", {
      enumerable: true,
      get: function () {
        if (entries === null) entries = current.entriesFor(ranked.plan, page);
        return entries;
      },
    });
    return item;
  }

  // The words of the last query that were found nowhere and were read with
  // one letter changed: [[typed, used], ...].
  SearchDatabase.lastCorrections = function () {
    return corrections.slice();
  };

  return SearchDatabase;
})();

if (typeof module === "object" && module !== null && typeof module.exports === "object") {
  module.exports = {
    RecordCount: RecordCount,
    KeyString: KeyString,
    KeyLink: KeyLink,
    SearchDatabase: SearchDatabase,
    ZanthorSearch: ZanthorSearch,
  };
}
