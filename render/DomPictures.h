#pragma once

// Script run in a world of its own on the final DOM: a JSON text with the page's address,
// its pictures (each img's current and largest srcset candidate, picture sources, computed
// CSS background pictures, in document order) and its markup.
extern const char* const kDomPicturesScript;

// Scrolls one screen down; answers [page height, bottom reached before the scroll].
extern const char* const kScrollScript;

// Put into the page's own world before its script runs: notes the addresses that fetch()
// and XMLHttpRequest got pictures from (the answer's Content-Type), whatever the page then
// does with them (a blob: address, a canvas).
extern const char* const kFetchWatchScript;
// Answers what kFetchWatchScript noted, as a JSON list.
extern const char* const kFetchedPicturesScript;

// Answers the page's height.
extern const char* const kHeightScript;

// Scrolls an item's description (.desc-root) into view; answers its number of pictures, or -1
// for a page without one.
extern const char* const kDescriptionScript;
