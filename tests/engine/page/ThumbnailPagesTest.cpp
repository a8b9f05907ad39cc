/*
 * Tests TThumbnailPages, which holds back thumbnails that link to a page on the same site and
 * reads each held page once through a fetch callback. It then puts a picture that the page names
 * in place of those thumbnails. ReadPages drives the whole path: HoldBack for each (thumbnail,
 * page) pair, then one Read call fed from a fixed map of pages. Afterwards it records, for each
 * returned picture, the address that would be started. The tests check the fetch order, the
 * pagesRead, replaced and pagesSkipped counters, and which thumbnails stay as they are.
 */
#include "engine/page/ThumbnailPages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// What one ReadPages call leaves behind: the result of Read, every address the fetch callback was
// asked for in order, and the address each picture would start.
struct TPagesRun {
    TThumbnailPagesRead read;
    std::vector<std::string> fetched;
    std::vector<std::string> startedInstead;  // what goes on for each held thumbnail
};

// Holds each (thumbnail, page) on a page at http://wiki.example/wiki/Art, then reads the
// pages from pages (an address missing there cannot be fetched).
TPagesRun ReadPages(const std::vector<std::pair<std::string, std::string>>& thumbnails,
              const std::map<std::string, std::string>& pages, int maxPages,
              std::vector<bool>* heldOut = nullptr)
{
    // The page address decides which links count as the same site and which link is the page
    // itself; maxPages bounds how many pages Read fetches.
    TThumbnailPages held("http://wiki.example/wiki/Art", maxPages);
    for (const auto& [thumbnail, page] : thumbnails) {
        // HoldBack returns false for a link to another site or to the page itself, and for every
        // pair when maxPages is 0; a pair beyond the limit is still taken here, but Read skips its
        // page.
        const bool taken = held.HoldBack(thumbnail, page);
        if (heldOut)
            heldOut->push_back(taken);
    }
    TPagesRun run;
    // The second callback always returns false.
    run.read = held.Read(
        [&](const std::string& url) -> TResult<TFetchedText> {
            run.fetched.push_back(url);
            const auto page = pages.find(url);
            // A page missing from the map comes back as a failed fetch, as File:C.jpg does in the
            // first test, and its thumbnails stay.
            if (page == pages.end())
                return Failed("404 Not Found");
            // The answer carries the asked address, so relative and protocol-relative pictures on
            // the page resolve against it, keeping its scheme and capitals.
            return TFetchedText{page->second, url};
        },
        [] { return false; });
    // An empty fullSize means no picture replaced the thumbnail, so the thumbnail itself is what
    // starts.
    for (const TThumbnailPicture& picture : run.read.pictures)
        run.startedInstead.push_back(picture.fullSize.empty() ? picture.thumbnail
                                                              : picture.fullSize);
    return run;
}

std::string OgImage(const std::string& address)
{
    // The content value is quoted, while the property name is not.
    return "<meta property=og:image content=\"" + address + "\">";
}

TEST(ThumbnailPages, EachPageOnceItsPictureInPlaceOfItsThumbnails)
{
    // Two thumbnails share File:A.jpg, so it is fetched once and both take Alpha.jpg, which gains
    // http: from the page. B's page names no picture and C's page is missing, so both keep their
    // thumbnails. pagesRead is 3 because the failed C counts too. replaced is 1 although two
    // thumbnails changed, so it does not count per thumbnail.
    const TPagesRun run =
        ReadPages({{"http://up.example/t/220px-Alpha.jpg", "http://wiki.example/wiki/File:A.jpg"},
             {"http://up.example/t/440px-Alpha.jpg", "http://wiki.example/wiki/File:A.jpg"},
             {"http://up.example/t/220px-Beta.jpg", "http://wiki.example/wiki/File:B.jpg"},
             {"http://up.example/t/220px-Gamma.jpg", "http://wiki.example/wiki/File:C.jpg"}},
            {{"http://wiki.example/wiki/File:A.jpg", OgImage("//up.example/Alpha.jpg")},
             {"http://wiki.example/wiki/File:B.jpg", "<p>no picture here</p>"}},
            50);
    EXPECT_EQ(run.fetched, (std::vector<std::string>{"http://wiki.example/wiki/File:A.jpg",
                                                     "http://wiki.example/wiki/File:B.jpg",
                                                     "http://wiki.example/wiki/File:C.jpg"}));
    EXPECT_EQ(run.startedInstead,
              (std::vector<std::string>{"http://up.example/Alpha.jpg", "http://up.example/Alpha.jpg",
                                        "http://up.example/t/220px-Beta.jpg",
                                        "http://up.example/t/220px-Gamma.jpg"}));
    EXPECT_EQ(run.read.pagesRead, 3);
    EXPECT_EQ(run.read.replaced, 1);
    EXPECT_EQ(run.read.pagesSkipped, 0);
}

// Another site's pages and the page itself are not read; beyond the limit, thumbnails stay.
TEST(ThumbnailPages, SameSiteOneLevelBounded)
{
    // Pair 1 is on another site and pair 2 is the page itself, so neither is held. Pair 3 is held
    // although its scheme and host capitals differ. With maxPages 2, the pages for pairs 3 and 4
    // are fetched, and pair 5's page is skipped (pagesSkipped 1).
    std::vector<bool> held;
    const TPagesRun run =
        ReadPages({{"http://up.example/t/news1-thumb.jpg", "https://other.example/photo/1"},
             {"http://up.example/t/news2-thumb.jpg", "http://wiki.example/wiki/Art"},
             {"http://up.example/t/boat3-tiny.jpg", "https://WIKI.example/photo/3"},
             {"http://up.example/t/boat4-tiny.jpg", "http://wiki.example/photo/4"},
             {"http://up.example/t/boat5-tiny.jpg", "http://wiki.example/photo/5"}},
            {{"https://WIKI.example/photo/3", OgImage("/full/boat3-full.jpg")},
             {"http://wiki.example/photo/4", OgImage("/full/boat4-full.jpg")},
             {"http://wiki.example/photo/5", OgImage("/full/boat5-full.jpg")}},
            2, &held);
    EXPECT_EQ(held, (std::vector<bool>{false, false, true, true, true}));
    EXPECT_EQ(run.fetched, (std::vector<std::string>{"https://WIKI.example/photo/3",
                                                     "http://wiki.example/photo/4"}));
    // Only the three held thumbnails appear, and each /full/ path resolves against its own page's
    // address.
    EXPECT_EQ(run.startedInstead,
              (std::vector<std::string>{"https://WIKI.example/full/boat3-full.jpg",
                                        "http://wiki.example/full/boat4-full.jpg",
                                        "http://up.example/t/boat5-tiny.jpg"}));
    EXPECT_EQ(run.read.pagesSkipped, 1);

    std::vector<bool> none;
    // maxPages 0 holds nothing, even for a same-site link.
    ReadPages({{"http://up.example/t/news1-thumb.jpg", "http://wiki.example/photo/1"}}, {}, 0, &none);
    EXPECT_EQ(none, (std::vector<bool>{false}));
}

// A picture the page only shows or names for sharing must bear the thumbnail's name; one
// the page marks as its original need not.
TEST(ThumbnailPages, ThePagesPictureMustBeTheThumbnails)
{
    // Ben's page names only a share picture without the thumbnail's name, so it stays. Tower's
    // fullImageLink marks an original, which is taken although 8c1e2a shares no name with the
    // thumbnail. Q8.JPG differs from q8.jpg only in capitals and still does not replace it.
    const TPagesRun run = ReadPages(
        {{"http://wiki.example/t/portrait-ben-80.jpg", "http://wiki.example/author/ben"},
         {"http://wiki.example/t/220px-Tower.jpg", "http://wiki.example/wiki/File:Tower.jpg"},
         {"http://wiki.example/t/q8.jpg", "http://wiki.example/photo/q8"}},
        {{"http://wiki.example/author/ben", OgImage("/static/site-share-1200x630.png")},
         {"http://wiki.example/wiki/File:Tower.jpg",
          "<div class=fullImageLink><a href=\"/f/8c1e2a.jpg\"><img src=/p.jpg></a></div>"},
         {"http://wiki.example/photo/q8", OgImage("/big/Q8.JPG")}},
        50);
    EXPECT_EQ(run.startedInstead,
              (std::vector<std::string>{"http://wiki.example/t/portrait-ben-80.jpg",
                                        "http://wiki.example/f/8c1e2a.jpg",
                                        "http://wiki.example/t/q8.jpg"}));
    // Only Tower's page replaced its thumbnail.
    EXPECT_EQ(run.read.replaced, 1);
}

// A picture that several pages give (the site's logo named for sharing) is no thumbnail's
// original: those thumbnails stay.
TEST(ThumbnailPages, APictureSeveralPagesGiveIsNobodysOriginal)
{
    // News 1 and 2 give the same logo address, once relative and once absolute, so after
    // resolving, two pages give it and both thumbnails stay. News 3 gives a picture of its own,
    // which replaces its thumbnail.
    const TPagesRun run =
        ReadPages({{"http://wiki.example/t/news1-thumb.jpg", "http://wiki.example/news/1"},
             {"http://wiki.example/t/news2-thumb.jpg", "http://wiki.example/news/2"},
             {"http://wiki.example/t/news3-thumb.jpg", "http://wiki.example/news/3"}},
            {{"http://wiki.example/news/1", OgImage("/logo-share.png")},
             {"http://wiki.example/news/2", OgImage("http://wiki.example/logo-share.png")},
             {"http://wiki.example/news/3", OgImage("/photos/news3-large.jpg")}},
            50);
    EXPECT_EQ(run.startedInstead,
              (std::vector<std::string>{"http://wiki.example/t/news1-thumb.jpg",
                                        "http://wiki.example/t/news2-thumb.jpg",
                                        "http://wiki.example/photos/news3-large.jpg"}));
    EXPECT_EQ(run.read.replaced, 1);
}

}  // namespace
