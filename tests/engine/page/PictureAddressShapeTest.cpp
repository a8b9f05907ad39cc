/*
 * Table-driven checks of three address-shape tests. MayBeWebPage separates links that may open a
 * page from links ending in a file. IsFileDescriptionPage spots wiki file pages by a namespace
 * prefix in the /wiki/ path or in the title parameter. SharesFileNameWord asks whether two picture
 * addresses share a word of their file names, in either argument order.
 */
#include "engine/page/PictureAddressShape.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureAddressShape, WhatALinkMayLeadToAsAPage)
{
    // Extensionless paths, server-script extensions, .htm or .html in any case, a dot inside a
    // word ("v1.2", "J._R._R._Tolkien") and a bare host count as pages. A file extension such as
    // .mp4, .pdf, .zip or .jpg does not, even before a query, and neither does "post-edit.g".
    const struct {
        const char* link;
        bool page;
    } cases[] = {
        {"/photos/7", true},         {"/photo.php?id=7", true},   {"/p/7.html#top", true},
        {"/a/INDEX.HTM", true},      {"/view.aspx?x=a.jpg", true}, {"/wiki/J._R._R._Tolkien", true},
        {"/notes/v1.2", true},       {"https://h.example", true}, {"./clip.mp4", false},
        {"/doc/manual.pdf", false},  {"/dl/pack.zip?v=2", false}, {"/a/b.jpg", false},
        {"/post-edit.g?id=3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(MayBeWebPage(c.link), c.page);
    }
}

TEST(PictureAddressShape, FileDescriptionPages)
{
    for (const char* page :
         {"/wiki/File:A.jpg", "https://en.example/wiki/file:a.JPG", "/wiki/Datei:B%C3%BC.png",
          "/wiki/Image:Old.gif", "/w/index.php?title=File:Idx.gif&oldid=3",
          "/w/index.php?action=raw&title=Bild:X.png", "/wiki/%D0%A4%D0%B0%D0%B9%D0%BB:R.jpg"})
        EXPECT_TRUE(IsFileDescriptionPage(page)) << page;
    // The prefix outside the /wiki/ path or a parameter named exactly title is refused, as is
    // "File" that only begins a longer word.
    for (const char* picture :
         {"/wiki/Fileserver.jpg", "/files/File:A.jpg", "/w/images/a/ab/File:A.jpg?x",
          "/index.php?subtitle=File:A.jpg", "/a/b.jpg"})
        EXPECT_FALSE(IsFileDescriptionPage(picture)) << picture;
}

TEST(PictureAddressShape, TwoSizesOfOnePictureShareAWordOfTheirNames)
{
    // Identical short names such as "q8" give false, and an empty second address shares nothing.
    const struct {
        const char* first;
        const char* second;
        bool shared;
    } cases[] = {
        {"//up/thumb/a/ab/Tower.jpg/220px-Tower.jpg", "//up/a/ab/Tower.jpg", true},
        {"/m/harbour-dawn_1024.jpg", "/m/harbour-dawn_2048.jpg", true},
        {"/s640/IMG_4711.JPG", "/s1600/img_4711.jpg", true},
        {"/t/portrait-ben-80.jpg", "/static/site-share-1200x630.png", false},
        {"/t/thumb_320w.jpg", "/big/large_1024x768.jpg", false},
        {"/t/53012_s.jpg", "/b/53012_b.jpg", true},
        {"/t/q8.jpg", "/b/q8.jpg", false},
        {"/t/a.jpg", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_EQ(SharesFileNameWord(c.first, c.second), c.shared);
        // The same answer is required with the arguments swapped.
        EXPECT_EQ(SharesFileNameWord(c.second, c.first), c.shared);
    }
}

}  // namespace
