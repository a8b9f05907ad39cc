#pragma once

#include <string_view>

// What a reference's shape says about it, before any request: the page scan takes a link or
// a data- attribute as a picture by its extension, since nothing else tells.

// The last path segment (before any "?" or "#") ends in a picture extension, any letter
// case: jpg jpeg jpe jfif pjpeg pjp png apng gif bmp ico cur tif tiff webp avif svg jxl
// heic heif.
bool HasPictureExtension(std::string_view reference);

// The last path segment holds no "." at all ("/thumb?id=3", "/img/42").
bool HasNoExtension(std::string_view reference);

// A wiki's description page of a file ("/wiki/File:A.jpg", "/wiki/Datei:A.jpg",
// "/w/index.php?title=Image:A.jpg"): an HTML page about the picture, though its address ends
// in the picture's extension.
bool IsFileDescriptionPage(std::string_view reference);
