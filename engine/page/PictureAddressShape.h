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

// What a link may lead to as a web page: its last path segment ends in no file type (up to
// five letters and digits after its last dot) or in a page's or a page-making script's
// (html, htm, php, asp, aspx, jsp, cfm, cgi, ...), not a film's, a document's or an archive's.
bool MayBeWebPage(std::string_view reference);

// Whether two picture addresses may name one picture in two sizes: their file names, without
// extension, share a word of three letters or digits or more that is no size ("220px",
// "1024x768", "s640", "800w"; bare digits are an id) and no common word ("thumb", "image", "large", ...):
// "220px-Tower.jpg" and "Tower.jpg", "dawn_1024.jpg" and "dawn_2048.jpg".
bool SharesFileNameWord(std::string_view first, std::string_view second);
