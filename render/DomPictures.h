#pragma once

// Script run in a world of its own on the final DOM: a JSON text with the page's address,
// its pictures (each img's current and largest srcset candidate, picture sources, computed
// CSS background pictures, in document order) and its markup.
extern const char* const kDomPicturesScript;

// Scrolls one screen down; answers [page height, bottom reached before the scroll].
extern const char* const kScrollScript;

// Answers the page's height.
extern const char* const kHeightScript;
