#include "engine/download/CandidateChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Walk(TCandidateChain& chain)
{
    std::vector<std::string> asked = {chain.Current()};
    while (chain.Next())
        asked.push_back(chain.Current());
    return asked;
}

const std::string kUploads = "http://h/wp-content/uploads/2024/01/";

// A thumbnail's link comes before the thumbnail; the picture of the page a link answered
// with comes right after the link; the sizes the page names come with the thumbnail, after
// both, in their own order.
TEST(CandidateChain, LinksBeforeThePagesOwnAndItsSizes)
{
    const std::string link = kUploads + "big-1024x768.jpg";
    const std::string thumbnail = "http://h/t/big-thumb.jpg";
    const struct {
        const char* what;
        std::string pagePicture;  // the picture the link's page names; "" when none
        std::vector<std::string> asked;
    } cases[] = {
        {"the link answers a picture", "",
         {kUploads + "big.jpg", link, thumbnail, kUploads + "big-1024x768@2x.jpg",
          kUploads + "big-300x225.jpg"}},
        {"the link answers a page naming its picture", "http://h/full/big.jpg",
         {kUploads + "big.jpg", link, "http://h/full/big.jpg", thumbnail,
          kUploads + "big-1024x768@2x.jpg", kUploads + "big-300x225.jpg"}},
        {"the page names the thumbnail", thumbnail,
         {kUploads + "big.jpg", link, thumbnail, kUploads + "big-1024x768@2x.jpg",
          kUploads + "big-300x225.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCandidateChain chain;
        auto sizes = std::make_shared<TNamedSizes>();
        chain.Reset(thumbnail,
                    {{kUploads + "big.jpg", "wordpress"}, {link, "", true}, {thumbnail, ""}},
                    nullptr);
        chain.SetNamedSizes(sizes);
        EXPECT_FALSE(chain.OnLink());
        EXPECT_FALSE(chain.PageSizeNext());
        ASSERT_TRUE(chain.Next());
        EXPECT_TRUE(chain.OnLink());
        sizes->Add(kUploads + "big-300x225.jpg");
        sizes->Add(kUploads + "big-1024x768@2x.jpg");
        chain.TakeNamedSizes();
        if (!c.pagePicture.empty())
            chain.InsertNext(c.pagePicture);
        // Once the link has failed, what is left is the page's own picture or its page's.
        EXPECT_EQ(chain.PageSizeNext(), c.pagePicture.empty() || c.pagePicture == thumbnail);
        std::vector<std::string> asked = {kUploads + "big.jpg"};
        for (const std::string& next : Walk(chain))
            asked.push_back(next);
        ASSERT_EQ(asked.size(), c.asked.size());
        const size_t own = c.asked.size() - 3;
        EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.begin() + own),
                  std::vector<std::string>(c.asked.begin(), c.asked.begin() + own));
        EXPECT_TRUE(std::is_permutation(asked.begin() + own, asked.end(), c.asked.begin() + own));
    }
}

// A link that wraps no thumbnail is the page's own address: its page's picture follows it
// as the last resort.
TEST(CandidateChain, ALoneLinksPagePictureIsItsLastResort)
{
    TCandidateChain chain;
    chain.Reset("http://h/photos/a.jpg", {{"http://h/photos/a.jpg", "", true}}, nullptr);
    EXPECT_TRUE(chain.OnLink());
    EXPECT_TRUE(chain.OnLast());
    chain.InsertNext("http://h/full/a.png");
    EXPECT_FALSE(chain.OnLast());
    EXPECT_TRUE(chain.PageSizeNext());
    EXPECT_EQ(Walk(chain),
              (std::vector<std::string>{"http://h/photos/a.jpg", "http://h/full/a.png"}));
}

}  // namespace
