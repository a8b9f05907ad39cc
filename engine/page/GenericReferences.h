#pragma once

// Picture tags and background attributes, matched caseless and dot-all: the item description
// collector's pattern, and the one the scan benchmark measures the page scan against.
extern const char* const kPictureTagPattern;
