/*
 * JavaScript sources for finding the pictures of a loaded page, each one expression whose value is
 * what the caller reads back. kFetchWatchScript wraps fetch and XMLHttpRequest so that image
 * responses are noted, and kFetchedPicturesScript reads those notes back later. The others scan
 * the document, scroll it, measure it or find a description block.
 */
#include "render/DomPictures.h"

const char* const kDomPicturesScript = R"JS((function () {
  var seen = {}, out = [];
  var most = 20000;
  function add(u) {
    if (!u) return;
    try { u = new URL(u, document.baseURI).href; } catch (e) { return; }
    u = u.split('#')[0];
    if (!/^https?:/i.test(u) || seen[u]) return;
    seen[u] = true; out.push(u);
  }
  function largest(srcset) {
    var best = null, bestSize = -1;
    (srcset || '').split(/,\s+/).forEach(function (part) {
      var bits = part.trim().split(/\s+/);
      if (!bits[0]) return;
      var size = 1, d = bits[1] || '';
      if (/^[0-9.]+[wx]$/i.test(d)) size = parseFloat(d);
      if (size > bestSize) { best = bits[0]; bestSize = size; }
    });
    return best;
  }
  function backgrounds(value) {
    var re = /url\(\s*(['"]?)(.*?)\1\s*\)/g, m;
    while (value && (m = re.exec(value)) !== null) add(m[2]);
  }
  var all = document.getElementsByTagName('*');
  for (var i = 0; i < all.length && i < most; ++i) {
    var el = all[i], tag = el.tagName.toLowerCase();
    if (tag === 'img') {
      add(el.currentSrc || el.src);
      add(largest(el.getAttribute('srcset')));
    } else if (tag === 'source' && el.parentElement &&
               el.parentElement.tagName.toLowerCase() === 'picture') {
      add(largest(el.getAttribute('srcset')));
    }
    backgrounds(getComputedStyle(el).backgroundImage);
  }
  var doctype = document.doctype ? '<!DOCTYPE ' + document.doctype.name + '>\n' : '';
  return JSON.stringify({ href: location.href, pictures: out,
                          html: doctype + document.documentElement.outerHTML });
})())JS";

// bottom is measured before the scroll: it is true when the viewport's lower edge is within 2
// pixels of the taller of root and body.
const char* const kScrollScript = R"JS((function () {
  var root = document.documentElement, body = document.body;
  var height = Math.max(root.scrollHeight, body ? body.scrollHeight : 0);
  var bottom = window.scrollY + window.innerHeight >= height - 2;
  window.scrollBy(0, window.innerHeight);
  return [height, bottom];
})())JS";

// Runs before page scripts so that their calls are wrapped. The property it defines is not
// configurable, so defining it a second time in one document throws.
const char* const kFetchWatchScript = R"JS((function () {
  var seen = [];
  Object.defineProperty(window, '__imgarnerFetched', { value: seen });
  function note(type, address) {
    if (/^image\//i.test(type || '') && address) seen.push(address);
  }
  if (window.fetch) {
    var fetch = window.fetch;
    window.fetch = function () {
      var answer = fetch.apply(this, arguments);
      answer.then(function (response) {
        try { note(response.headers.get('content-type'), response.url); } catch (e) {}
      }, function () {});
      return answer;
    };
  }
  var send = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.send = function () {
    var request = this;
    request.addEventListener('load', function () {
      try { note(request.getResponseHeader('content-type'), request.responseURL); } catch (e) {}
    });
    return send.apply(this, arguments);
  };
})())JS";

// Gives "[]" when the watch script has not run in this document.
const char* const kFetchedPicturesScript =
    "JSON.stringify(window.__imgarnerFetched || [])";

const char* const kHeightScript = R"JS((function () {
  var root = document.documentElement, body = document.body;
  return Math.max(root.scrollHeight, body ? body.scrollHeight : 0);
})())JS";

// Gives -1 when no element has either class; otherwise scrolls the element into view and returns
// how many img elements it holds.
const char* const kDescriptionScript = R"JS((function () {
  var description = document.querySelector('.desc-root, .descV8-container');
  if (!description) return -1;
  description.scrollIntoView();
  return description.getElementsByTagName('img').length;
})())JS";
