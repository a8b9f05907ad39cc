/*
 * Checks FullSizePictureOfPage, which takes a page's markup and its address and returns the
 * full-size picture the page shows. The result's markedOriginal tells whether the page itself
 * marked that link as its original. A table of saved fixture pages and inline markup fixes the
 * order of preference: a marked original link first, then og:image or twitter:image, then the
 * largest picture by its markup. An empty address means the page gives none. A second test feeds
 * deeply nested markup and requires only that the call returns.
 */
#include "engine/page/PageBehindThumbnail.h"

#include "TestFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace std::string_literals;

// Reads a fixture whole and in binary, so its bytes pass unchanged. A missing file fails the test
// through the non-fatal check but still returns an empty page, so the rest of the table still
// runs.
std::string Fixture(const std::string& name)
{
    std::ifstream file(std::string(IMGARNER_TEST_FIXTURES) + "/thumbnail-pages/" + name,
                       std::ios::binary);
    EXPECT_TRUE(file) << name;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Page markup of the kinds thumbnails link to, in; the full-size picture, out.
TEST(PageBehindThumbnail, FullSizePictureOfThePage)
{
    // marked is true only where the page names the link as its original. Results taken from
    // og:image, twitter:image or the largest picture come back unmarked.
    const struct {
        const char* what;
        std::string page;
        std::string pageUrl;
        std::string picture;
        bool marked;
    } cases[] = {
        {"a wiki's file page: the file box's link, not the preview, og:image or other sizes",
         Fixture("wiki-file-large.html"),
         "https://en.wikipedia.org/wiki/File:Eiffel_Tower_at_dusk.jpg",
         "https://upload.wikimedia.org/wikipedia/commons/5/5c/Eiffel_Tower_at_dusk.jpg", true},
        {"a small file shown whole, against the page's base",
         Fixture("wiki-datei-small.html"), "http://127.0.0.1:9/wiki/Datei:Wappen.png",
         "https://de.wikipedia.org/w/images/7/7e/Wappen_Beispielstadt.png", true},
        {"a gallery's photo page: its og:image before the picture it shows",
         Fixture("gallery-photo-og.html"), "https://photos.example/photos/harbour-dawn",
         "https://photos.example/media/photos/2019/harbour-dawn_2048.jpg", false},
        {"no marked original, no og:image: the largest picture by its markup, its densest",
         Fixture("gallery-photo-largest.html"), "http://album.example/gallery/photo.php?id=12",
         "http://album.example/gallery/_data/i/galleries/summer/12-xl.jpg", false},
        {"a page that names no picture", Fixture("article-no-picture.html"),
         "https://photos.example/about", "", false},
        {"an original link that is no picture of the web",
         "<a class=internal href=\"javascript:void(0)\">Original file</a>"
         "<meta name=twitter:image content=\"/tw.jpg\">",
         "http://h.example/p", "http://h.example/tw.jpg", false},
        {"a link to the original by its words",
         "<p><a href=\"/orig/7.png\">View original</a> <a href=\"/next/8.png\">next</a></p>"
         "<img src=/s/7.png width=640 height=480>",
         "http://h.example/p/7", "http://h.example/orig/7.png", true},
        {"a picture's own bytes are no page",
         "\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0"s, "http://h.example/p/9.jpg",
         "", false},
        {"empty", "", "http://h.example/p", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The page address is passed so that relative links resolve against it, or against a base
        // the page declares, as in the small-file case.
        const TPagePicture found = FullSizePictureOfPage(c.page, c.pageUrl);
        EXPECT_EQ(found.address, c.picture);
        EXPECT_EQ(found.markedOriginal, c.marked);
    }
}

// A hostile page nested deeper than any real one costs no stack.
TEST(PageBehindThumbnail, DeeplyNestedPage)
{
    std::string page;
    // A hundred thousand unclosed divs sit around a single picture. The result is never checked:
    // the call only has to come back, and running out of stack would end the process instead of
    // failing an expectation.
    for (int i = 0; i < 100000; ++i)
        page += "<div>";
    page += "<img src=/deep.jpg width=10 height=10>";
    EXPECT_NO_FATAL_FAILURE(FullSizePictureOfPage(page, "http://h.example/"));
}

}  // namespace
