#include "engine/page/ThumbnailPages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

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
    TThumbnailPages held("http://wiki.example/wiki/Art", maxPages);
    for (const auto& [thumbnail, page] : thumbnails) {
        const bool taken = held.HoldBack(thumbnail, page);
        if (heldOut)
            heldOut->push_back(taken);
    }
    TPagesRun run;
    run.read = held.Read(
        [&](const std::string& url, std::string& body, std::string& finalUrl) {
            run.fetched.push_back(url);
            const auto page = pages.find(url);
            if (page == pages.end())
                return false;
            body = page->second;
            finalUrl = url;
            return true;
        },
        [] { return false; });
    for (const TThumbnailPicture& picture : run.read.pictures)
        run.startedInstead.push_back(picture.fullSize.empty() ? picture.thumbnail
                                                              : picture.fullSize);
    return run;
}

std::string OgImage(const std::string& address)
{
    return "<meta property=og:image content=\"" + address + "\">";
}

TEST(ThumbnailPages, EachPageOnceItsPictureInPlaceOfItsThumbnails)
{
    const TPagesRun run =
        ReadPages({{"http://up.example/t/a-220.jpg", "http://wiki.example/wiki/File:A.jpg"},
             {"http://up.example/t/a-440.jpg", "http://wiki.example/wiki/File:A.jpg"},
             {"http://up.example/t/b-220.jpg", "http://wiki.example/wiki/File:B.jpg"},
             {"http://up.example/t/c-220.jpg", "http://wiki.example/wiki/File:C.jpg"}},
            {{"http://wiki.example/wiki/File:A.jpg", OgImage("//up.example/A.jpg")},
             {"http://wiki.example/wiki/File:B.jpg", "<p>no picture here</p>"}},
            50);
    EXPECT_EQ(run.fetched, (std::vector<std::string>{"http://wiki.example/wiki/File:A.jpg",
                                                     "http://wiki.example/wiki/File:B.jpg",
                                                     "http://wiki.example/wiki/File:C.jpg"}));
    EXPECT_EQ(run.startedInstead,
              (std::vector<std::string>{"http://up.example/A.jpg", "http://up.example/A.jpg",
                                        "http://up.example/t/b-220.jpg",
                                        "http://up.example/t/c-220.jpg"}));
    EXPECT_EQ(run.read.pagesRead, 3);
    EXPECT_EQ(run.read.replaced, 1);
    EXPECT_EQ(run.read.pagesSkipped, 0);
}

// Another site's pages and the page itself are not read; beyond the limit, thumbnails stay.
TEST(ThumbnailPages, SameSiteOneLevelBounded)
{
    std::vector<bool> held;
    const TPagesRun run =
        ReadPages({{"http://up.example/t/1.jpg", "https://other.example/photo/1"},
             {"http://up.example/t/2.jpg", "http://wiki.example/wiki/Art"},
             {"http://up.example/t/3.jpg", "https://WIKI.example/photo/3"},
             {"http://up.example/t/4.jpg", "http://wiki.example/photo/4"},
             {"http://up.example/t/5.jpg", "http://wiki.example/photo/5"}},
            {{"https://WIKI.example/photo/3", OgImage("/full/3.jpg")},
             {"http://wiki.example/photo/4", OgImage("/full/4.jpg")},
             {"http://wiki.example/photo/5", OgImage("/full/5.jpg")}},
            2, &held);
    EXPECT_EQ(held, (std::vector<bool>{false, false, true, true, true}));
    EXPECT_EQ(run.fetched, (std::vector<std::string>{"https://WIKI.example/photo/3",
                                                     "http://wiki.example/photo/4"}));
    EXPECT_EQ(run.startedInstead,
              (std::vector<std::string>{"https://WIKI.example/full/3.jpg",
                                        "http://wiki.example/full/4.jpg",
                                        "http://up.example/t/5.jpg"}));
    EXPECT_EQ(run.read.pagesSkipped, 1);

    std::vector<bool> none;
    ReadPages({{"http://up.example/t/1.jpg", "http://wiki.example/photo/1"}}, {}, 0, &none);
    EXPECT_EQ(none, (std::vector<bool>{false}));
}

// A picture that several pages give (the site's logo named for sharing) is no thumbnail's
// original: those thumbnails stay.
TEST(ThumbnailPages, APictureSeveralPagesGiveIsNobodysOriginal)
{
    const TPagesRun run =
        ReadPages({{"http://wiki.example/t/1.jpg", "http://wiki.example/news/1"},
             {"http://wiki.example/t/2.jpg", "http://wiki.example/news/2"},
             {"http://wiki.example/t/3.jpg", "http://wiki.example/news/3"}},
            {{"http://wiki.example/news/1", OgImage("/logo-share.png")},
             {"http://wiki.example/news/2", OgImage("http://wiki.example/logo-share.png")},
             {"http://wiki.example/news/3", OgImage("/photos/3-large.jpg")}},
            50);
    EXPECT_EQ(run.startedInstead,
              (std::vector<std::string>{"http://wiki.example/t/1.jpg",
                                        "http://wiki.example/t/2.jpg",
                                        "http://wiki.example/photos/3-large.jpg"}));
    EXPECT_EQ(run.read.replaced, 1);
}

}  // namespace
