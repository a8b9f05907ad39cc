#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The first bytes of a body that PictureFormatOf needs at most to know a picture.
constexpr size_t kPictureHeadBytes = 4096;

// The picture format that head (a body's first bytes, or the whole of a shorter body) opens
// with: "JPEG", "PNG", "GIF", "WebP", "AVIF", "HEIF", "BMP", "ICO", "TIFF", "JPEG XL" or
// "SVG"; "" when it opens with none of them, or too few bytes came to tell.
std::string PictureFormatOf(std::string_view head);
