/*
 * Checks how a pasted share text becomes the address a run reads. SharedAddress takes the first
 * http or https address in the text and rewrites a mobile item page whose id is digits to the PC
 * item page on the settings' hosts, keeping only that id. A short link is recognised by its host
 * alone, and its page is searched for the item address it names. The redirectURL of a login page
 * is decoded for the item it returns to. The settings decide which hosts count as PC item pages,
 * so a build for other hosts both makes and accepts only its own.
 */
#include "engine/item/SharedAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// These are the build's own settings; the expected hosts in the first three tables are the item
// and mall hosts they give.
const TSettings kBuild = TSettings::FromBuild();

// Texts as people paste them: what the run then reads.
TEST(SharedAddressTest, PastedTextMeansItsFirstAddressAsThePcItemPage)
{
    const struct {
        const char* text;
        // The address ends at a blank or at a full-width bracket, and a closing ')' and '.' are
        // dropped. Only mobile pages whose id= is digits are rewritten, even after other
        // parameters, while "uid=" or "other.htm" leave the address as it was. Text with no full
        // address comes back whole.
        const char* address;
    } cases[] = {
        {"【淘宝】https://m.tb.cn/h.AbCd?tk=Xy12Ab CZ0001 「云南普洱茶熟茶饼357g」点击链接打开",
         "https://m.tb.cn/h.AbCd?tk=Xy12Ab"},
        {"【淘宝】https://m.tb.cn/h.AbCd?tk=Xy12Ab「title」", "https://m.tb.cn/h.AbCd?tk=Xy12Ab"},
        {"看看这个 https://item.taobao.com/item.htm?id=756390128844&spm=a1z10 不错吧",
         "https://item.taobao.com/item.htm?id=756390128844&spm=a1z10"},
        {"https://item.taobao.com/item.htm?id=1 和 https://item.taobao.com/item.htm?id=2",
         "https://item.taobao.com/item.htm?id=1"},
        {"(see HTTPS://item.taobao.com/item.htm?id=3).", "https://item.taobao.com/item.htm?id=3"},
        {"https://h5.m.taobao.com/awp/core/detail.htm?id=756390128844&spm=x",
         "https://item.taobao.com/item.htm?id=756390128844"},
        {"http://h5.m.taobao.com/awp/core/detail.htm?ft=t&id=12",
         "https://item.taobao.com/item.htm?id=12"},
        {"商品 https://detail.m.tmall.com/item.htm?id=36976652258&skuId=9 「x」",
         "https://detail.tmall.com/item.htm?id=36976652258"},
        {"https://detail.m.tmall.com/item.htm?id=abc", "https://detail.m.tmall.com/item.htm?id=abc"},
        {"https://h5.m.taobao.com/other.htm?id=5", "https://h5.m.taobao.com/other.htm?id=5"},
        {"https://detail.m.tmall.com/item.htm?uid=5", "https://detail.m.tmall.com/item.htm?uid=5"},
        {"http://shop.example/gallery.html", "http://shop.example/gallery.html"},
        {"no address here", "no address here"},
        {"ftp://a/b.jpg", "ftp://a/b.jpg"},
        {"https://", "https://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SharedAddress(c.text, kBuild), c.address);
    }
}

TEST(SharedAddressTest, ShortLinkLeadsToTheItemPageItsScriptNames)
{
    // Only the host m.tb.cn counts, in any case; a longer host, or the name inside a query, does
    // not.
    EXPECT_TRUE(IsShortItemLink("https://m.tb.cn/h.AbCd?tk=x"));
    EXPECT_TRUE(IsShortItemLink("HTTP://M.TB.CN/h.x"));
    EXPECT_FALSE(IsShortItemLink("https://m.tb.cn.example/h.x"));
    EXPECT_FALSE(IsShortItemLink("https://item.taobao.com/item.htm?id=1&from=m.tb.cn"));
    const struct {
        const char* name;
        const char* page;
        // A script's url is taken with &amp; undone and escaped slashes restored, keeping every
        // parameter unless it is a mobile page to rewrite. Failing a script, the first link to a
        // known item page is taken, skipping others.
        const char* item;
    } cases[] = {
        {"script", "<script>var url = 'https://item.taobao.com/item.htm?ut_sk=1.a&amp;id=756"
                   "&amp;sourceType=item';</script>",
         "https://item.taobao.com/item.htm?ut_sk=1.a&id=756&sourceType=item"},
        {"mobile page in script",
         "<script>var url = \"https:\\/\\/h5.m.taobao.com\\/awp\\/core\\/detail.htm?id=9\";"
         "</script>",
         "https://item.taobao.com/item.htm?id=9"},
        {"first item link", "<a href=\"https://www.taobao.com/\">home</a>"
                            "<a href=\"https://detail.tmall.com/item.htm?id=8\">item</a>",
         "https://detail.tmall.com/item.htm?id=8"},
        {"none", "<a href=\"https://www.taobao.com/\">home</a>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ItemAddressInShortLinkPage(c.page, kBuild), c.item);
    }
}

TEST(SharedAddressTest, LoginPageNamesTheItemItReturnsTo)
{
    const struct {
        const char* login;
        // redirectURL is percent-decoded and kept only when it names an item page or a mobile page
        // rewritten to one. A redirect elsewhere, a bad escape such as %zz or no redirectURL at
        // all gives an empty result.
        const char* item;
    } cases[] = {
        {"https://login.taobao.com/member/login.jhtml?redirectURL="
         "https%3A%2F%2Fitem.taobao.com%2Fitem.htm%3Fid%3D756390128844",
         "https://item.taobao.com/item.htm?id=756390128844"},
        {"https://login.taobao.com/member/login.jhtml?style=m&redirectURL="
         "https%3A%2F%2Fh5.m.taobao.com%2Fawp%2Fcore%2Fdetail.htm%3Fid%3D7",
         "https://item.taobao.com/item.htm?id=7"},
        {"https://login.taobao.com/member/login.jhtml?redirectURL=https%3A%2F%2Fwww.taobao.com",
         ""},
        {"https://login.taobao.com/member/login.jhtml?redirectURL=%zz%2", ""},
        {"https://login.taobao.com/member/login.jhtml", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        EXPECT_EQ(ItemAfterLogin(c.login, kBuild), c.item);
    }
}

// A build for other hosts makes its PC item pages on them, wherever an item page is made,
// and knows only them as PC item pages.
TEST(SharedAddressTest, PcItemPagesAreOnTheSettingsHosts)
{
    TSettings settings = kBuild;
    settings.ItemHost = "item.shop.test";
    // Changing only these two hosts moves both the item pages made and the ones recognised.
    settings.MallHost = "mall.shop.test";
    const struct {
        const char* name;
        std::string made;
        // The short-link row to the build's own host shows that such a link is no item page under
        // these settings.
        const char* item;
    } cases[] = {
        {"pasted mobile page", SharedAddress("https://h5.m.taobao.com/awp/core/detail.htm?id=4",
                                             settings),
         "https://item.shop.test/item.htm?id=4"},
        {"pasted mall page", SharedAddress("看 https://detail.m.tmall.com/item.htm?id=5 「x」",
                                           settings),
         "https://mall.shop.test/item.htm?id=5"},
        {"short link script", ItemAddressInShortLinkPage(
             "<script>var url = 'https://item.shop.test/item.htm?id=6';</script>", settings),
         "https://item.shop.test/item.htm?id=6"},
        {"short link to the build's host", ItemAddressInShortLinkPage(
             "<a href=\"https://item.taobao.com/item.htm?id=7\">item</a>", settings),
         ""},
        {"login", ItemAfterLogin("https://login.shop.test/login?redirectURL="
                                 "https%3A%2F%2Fmall.shop.test%2Fitem.htm%3Fid%3D8",
                                 settings),
         "https://mall.shop.test/item.htm?id=8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.made, c.item);
    }
    EXPECT_TRUE(IsKnownItemAddress("https://mall.shop.test/item.htm?id=1", settings));
    // The same mall address is unknown under the changed hosts but known under the build's.
    EXPECT_FALSE(IsKnownItemAddress("https://detail.tmall.com/item.htm?id=1", settings));
    EXPECT_TRUE(IsKnownItemAddress("https://detail.tmall.com/item.htm?id=1", kBuild));
}

}  // namespace
