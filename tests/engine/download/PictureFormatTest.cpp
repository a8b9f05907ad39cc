/*
 * Tests PictureFormatOf, which names a picture's format from its first bytes or returns empty
 * text. A signature must be complete and exact, so a cut PNG or one whose line ends were rewritten
 * gives empty text. A RIFF or ftyp container must name a picture kind inside it. A BMP must have a
 * header whose pixels start past that header. SVG is named only when svg is the root element,
 * which may come after a byte-order mark, declaration, comment or doctype. An HTML page holding an
 * svg is not a picture.
 */
#include "engine/download/PictureFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The s suffix makes std::string literals that keep their embedded NUL bytes; a plain literal
// would end at the first NUL.
TEST(PictureFormat, FirstBytesTellTheFormat)
{
    const struct {
        const char* name;
        std::string head;
        const char* format;
    } cases[] = {
        {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, "JPEG"},
        {"PNG", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "PNG"},
        {"PNG cut in its signature", "\x89PNG"s, ""},
        {"PNG whose line ends were rewritten", "\x89PNG\n\x1A\n\0\0\0\rIHDR"s, ""},
        {"GIF89a", "GIF89a\x01\0\x01\0"s, "GIF"},
        {"GIF87a", "GIF87a"s, "GIF"},
        {"WebP", "RIFF\x24\0\0\0WEBPVP8 "s, "WebP"},
        {"a RIFF that is sound", "RIFF\x24\0\0\0WAVEfmt "s, ""},
        {"AVIF", "\0\0\0\x1C" "ftypavif\0\0\0\0"s, "AVIF"},
        {"HEIF", "\0\0\0\x18" "ftypheic\0\0\0\0"s, "HEIF"},
        {"MP4 video", "\0\0\0\x18" "ftypisom\0\0\0\0"s, ""},
        {"BMP", "BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s, "BMP"},
        {"text opening with BM", "BMW cars for sale"s, ""},
        {"text opening with BM, long enough for a header",
         "BM, then some words about it and more"s, ""},
        {"BMP header whose pixels would start inside it",
         "BM\x36\0\0\0\0\0\0\0\x0E\0\0\0\x28\0\0\0"s, ""},
        {"ICO", "\0\0\1\0\1\0\x10\x10"s, "ICO"},
        {"TIFF little-endian", "II*\0\x08\0\0\0"s, "TIFF"},
        {"TIFF big-endian", "MM\0*\0\0\0\x08"s, "TIFF"},
        {"JPEG XL codestream", "\xFF\x0A\xFA"s, "JPEG XL"},
        {"JPEG XL container", "\0\0\0\x0CJXL \r\n\x87\n"s, "JPEG XL"},
        {"SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "SVG"},
        {"SVG behind a declaration, comment and doctype",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- Generator: x -->\n"
         "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\" [ <!ENTITY a \"b\"> ]>\n"
         "<svg>",
         "SVG"},
        {"SVG cut after its name", "<svg", ""},
        {"HTML", "<!DOCTYPE html><html><body>Not found</body></html>", ""},
        {"HTML holding an svg", "<html><body><svg></svg></body></html>", ""},
        {"login page with an inline svg icon",
         "<!DOCTYPE html>\n<html><head><title>Sign in</title></head><body>"
         "<svg viewBox=\"0 0 16 16\"><path d=\"M0 0h16v16H0z\"/></svg><form>",
         ""},
        {"JSON", "{\"error\":\"denied\"}", ""},
        {"empty", "", ""},
    };
    // SCOPED_TRACE adds the case name to any failure, since the expected format alone often can't
    // tell apart the cases that expect empty text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PictureFormatOf(c.head), c.format);
    }
}

}  // namespace
