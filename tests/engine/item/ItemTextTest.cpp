/*
 * Checks the text readers that pull an item's pieces out of page markup. They cover the picture
 * address of one description tag, the item number, the title and the description page's address.
 * They also cover the large pictures of the thumbnail list, the inline description and the large
 * form of a thumbnail address. Each test is a table of snippets with the exact result the reader
 * must return, empty where nothing fits. Relative addresses resolve against the page address
 * passed in, and the last test holds each reader to one pass over markup left unclosed many times.
 */
#include "engine/item/ItemText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ItemTextTest, DescriptionMatchGivesItsPictureAddress)
{
    // Relative values resolve against this base: "/p/a.jpg" takes its host, "../up.jpg" climbs out
    // of /i/, "?page=2" replaces only the query, and "//cdn" takes its scheme, http.
    const std::string base = "http://d.example/i/desc.htm?v=2";
    const struct {
        // The matched text may begin at the attribute itself, not only at "<img", as the
        // background= rows do.
        const char* match;
        // Lowercase background wins over src, but BACKGROUND is not read, so it gives nothing
        // alone and leaves src in charge beside it; a quoted value is trimmed and then cut at its
        // first blank, so 'a b.jpg' keeps only "a".
        const char* address;
    } cases[] = {
        {R"(<img src="http://p.example/a.jpg" alt="x y">)", "http://p.example/a.jpg"},
        {R"(<img alt='x' src='http://p.example/A.jpg' width=3>)", "http://p.example/A.jpg"},
        {R"(<img src=http://p.example/a.jpg width=3 height=4>)", "http://p.example/a.jpg"},
        {R"(<img src=http://p.example/a.jpg>)", "http://p.example/a.jpg"},
        {R"(<img src=" http://p.example/a.jpg ">)", "http://p.example/a.jpg"},
        {R"(<img src="HTTP://p.example/a.jpg">)", "http://p.example/a.jpg"},
        {R"(background="http://p.example/b.jpg">)", "http://p.example/b.jpg"},
        {R"(<img src="http://p.example/a.jpg" background='http://p.example/b.jpg'>)",
         "http://p.example/b.jpg"},
        {R"(BACKGROUND="http://p.example/b.jpg">)", ""},
        {R"(<img src="http://p.example/a.jpg" BACKGROUND="http://p.example/b.jpg">)",
         "http://p.example/a.jpg"},
        {R"(<img alt="none">)", ""},
        {R"(<img src="">)", ""},
        {R"(<img src="http://">)", ""},
        {R"(<img src='http://' width=1>)", ""},
        {R"(<img src="/p/a.jpg" alt="x">)", "http://d.example/p/a.jpg"},
        {R"(<img src='a b.jpg'>)", "http://d.example/i/a"},
        {R"(<img src=../up.jpg width=1>)", "http://d.example/up.jpg"},
        {R"(<img src="//cdn.example/c.jpg">)", "http://cdn.example/c.jpg"},
        {R"(<img src="?page=2">)", "http://d.example/i/desc.htm?page=2"},
        {R"(<img src="data:image/gif;base64,R0lG">)", "data:image/gif;base64,R0lG"},
        {R"(<img src="https://p.example/s.jpg">)", "https://p.example/s.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescPictureAddress(c.match, base), c.address) << c.match;
}

TEST(ItemTextTest, NumberFallsBackToTheAddressAndThePageDataWhenItIsNotOne)
{
    // The blob puts a JSON object after item_id=, so the number read there is no number and the
    // reader must look further.
    const std::string blob = "<a href=\"?item_id={\"itemId\":\"12\",\"t\":\"x\"}&r=1\">";
    const struct {
        const char* name;
        std::string page;
        std::string url;
        // The rows show an order: item_id= when its value is digits, then the address's own id=
        // when digits, then the page data's first itemId or "item_id" number, and last the
        // item_id= value as found. An item_id= value counts only when an '&' ends it, and itemId
        // inside a longer name such as parentItemId is passed over.
        std::string id;
    } cases[] = {
        {"digits from item_id=", "<a href=\"?item_id=34&r=1\">", "http://h/i.htm?id=56", "34"},
        {"blob: id= of the address", blob, "http://h/i.htm?spm=1&id=56#x", "56"},
        {"blob: itemId of the data", blob, "http://h/i.htm?spm=1&xid=56", "12"},
        {"id= that is no number", blob + "itemId : '78'", "http://h/i.htm?id=5a", "12"},
        {"itemId=", "<a href=\"?item_id=x&\">" "<a href=\"?itemId=90&y\">", "http://h/", "90"},
        {"\"item_id\": number", "<a href=\"?item_id=x&\">{\"item_id\": 91}", "http://h/", "91"},
        {"itemId in a longer name", "<a href=\"?item_id=x&\">" "parentItemId:'1'", "http://h/",
         "x"},
        {"nothing better: as found", "<a href=\"?item_id=../x&\">", "http://h/", "../x"},
        {"no item_id= at all", "<a href=\"?item_id=999\">", "http://h/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemIdOf(c.page, c.url), c.id) << c.name;
}

TEST(ItemTextTest, TitleComesFromTheFirstFormThatNamesOne)
{
    const std::string hidden = "<input type=\"hidden\" name=\"title\" value=\"";
    const struct {
        const char* name;
        std::string page;
        // Per the rows, a hidden title of 61 bytes is passed over for the <title>, shop modules'
        // data-title is ignored while the main title's is trimmed, and the mall heading's inner
        // tags are stripped. A <title> loses the site's own suffix only; another site's title
        // stays whole.
        std::string title;
    } cases[] = {
        {"hidden closed by \">\"", hidden + "Kettle\">\n<img src=\"x\" />", "Kettle"},
        {"hidden closed by \"/>\" and nothing after", hidden + "Kettle\"/>", "Kettle"},
        {"hidden of 61 bytes closed by \">\"",
         hidden + std::string(61, 'A') + "\"><title>Doc-淘宝网</title>", "Doc"},
        {"main title's data-title",
         "<div data-title=\"店铺招牌\"></div><h3 class=\"tb-main-title\" data-title=\" T \">",
         "T"},
        {"shop modules' data-title alone", "<div data-title=\"店铺招牌\"></div>", ""},
        {"main title with no tag before it", "class=\"tb-main-title\" data-title=\"T\"", "T"},
        {"mall <h1> with nested divisions",
         "<div class=\"tb-detail-hd\"><div><span>x</span></div><h1> <a>Mall</a> </h1></div>",
         "Mall"},
        {"old heading before the newer one",
         "<div class=\"detail-hd\"><h3>Old</h3></div><h3 class=\"tb-main-title\" "
         "data-title=\"New\">",
         "Old"},
        {"<title> with the mall's suffix", "<title> Desk -tmall.com天猫</title>", "Desk"},
        {"<title> of another site", "<title>Desk - Shop</title>", "Desk - Shop"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemTitleOf(c.page, ""), c.title) << c.name;
}

TEST(ItemTextTest, DescriptionAddressOfLaterPages)
{
    // The first row's descUrl begins with this prefix, and its value still ends at its closing
    // quote rather than running on into the next field.
    const std::string prefix = "http://dsc.taobaocdn.com";
    const struct {
        const char* name;
        std::string page;
        std::string pageUrl;
        // A protocol-relative value takes the page's scheme. An https page prefers httpsDescUrl
        // and an http page descUrl, whatever their order. A location.protocol test on an http page
        // takes its first branch, and a relative s.src resolves against the page address.
        std::string address;
    } cases[] = {
        {"prefix source running into the next field",
         "\"descUrl\": \"http://dsc.taobaocdn.com/i1/d.desc\", \"x\": 'y'", "http://h/i",
         "http://dsc.taobaocdn.com/i1/d.desc"},
        {"protocol-relative descUrl", "{\"descUrl\":\"//dsc.taobaocdn.com/i2/d\"}",
         "http://h/i", "http://dsc.taobaocdn.com/i2/d"},
        {"descUrl chosen by scheme, http page",
         "descUrl : location.protocol==='http:' ? '//dscnew.taobao.com/a' : "
         "'//descnew.taobao.com/a',",
         "http://h/i", "http://dscnew.taobao.com/a"},
        {"https page takes httpsDescUrl",
         "\"descUrl\":\"//dsc.taobaocdn.com/b\",\"httpsDescUrl\":\"//desc.alicdn.com/b\"",
         "https://h/i", "https://desc.alicdn.com/b"},
        {"http page takes descUrl",
         "\"httpsDescUrl\":\"//desc.alicdn.com/b\",\"descUrl\":\"//dsc.taobaocdn.com/b\"",
         "http://h/i", "http://dsc.taobaocdn.com/b"},
        {"apiItemDesc with a blank", "\"apiItemDesc\": \"//d.example/c\"", "http://h/i",
         "http://d.example/c"},
        // The value is taken byte for byte: its JSON escapes are not undone.
        {"apiItemDesc with escapes", "g={\"apiItemDesc\":\"http:\\/\\/d.example\\/c?a=1\"}",
         "http://h/i", "http:\\/\\/d.example\\/c?a=1"},
        {"relative s.src", "<script>s.src = '/desc/d.js';</script>", "http://h/x/i",
         "http://h/desc/d.js"},
        {"descUrl that is no address", "descUrl: 'none', x: 1", "http://h/i", ""},
        {"none", "<p>no description</p>", "http://h/i", ""},
    };
    // A descUrl whose value is no address gives an empty result rather than a guessed one.
    for (const auto& c : cases)
        EXPECT_EQ(DescAddressOf(c.page, prefix, "http://dsc", c.pageUrl), c.address) << c.name;
}

TEST(ItemTextTest, ThumbnailListGivesEachLargePicture)
{
    const struct {
        const char* name;
        std::string page;
        // The list is found in any case of tag and id, data-src wins over src, empty sources are
        // skipped and pictures after the list's end are not taken. tb-s50 items count without the
        // list, while auctionImages setup data is read only when no list exists, skipping entries
        // that are no address.
        std::vector<std::string> addresses;
    } cases[] = {
        {"mall list",
         "<UL ID=\"J_UlThumb\"><li><img src=\"//i.example/a.jpg_60x60q90.jpg\"></li>"
         "<li><img data-src=\"/b.png_50x50.jpg_.webp\" src=\"s.gif\"></li>"
         "<li><img src=\"\"></li></UL><img src=\"//i.example/after.jpg\">",
         {"https://i.example/a.jpg", "https://h/b.png"}},
        {"tb-s50 items without the list",
         "<div class=\"tb-pic tb-s50\"><a><img data-src=\"//i.example/c.jpeg_50x50.jpg\"></a>"
         "</div><div class=\"tb-pic tb-s50\"><img src=\"http://i.example/d.gif\"></div>",
         {"https://i.example/c.jpeg", "http://i.example/d.gif"}},
        {"setup data when the page draws its thumbnails by script",
         "<script>g_config.idata = { item: { auctionImages    : [\"//i.example/e.jpg\","
         "'//i.example/f.png_400x400.jpg', \"none\"] } };</script>",
         {"https://i.example/e.jpg", "https://i.example/f.png"}},
        {"the list wins over setup data",
         "<ul id=\"J_UlThumb\"><img src=\"//i.example/a.jpg_60x60q90.jpg\"></ul>"
         "{\"auctionImages\":[\"https:\\/\\/i.example\\/z.jpg\"]}",
         {"https://i.example/a.jpg"}},
        {"neither", "<div class=\"tb-pic tb-s40\"><img src=\"x.jpg\"></div>", {}},
    };
    // The https base makes protocol-relative entries https and turns "/b.png" into an address on
    // host h.
    for (const auto& c : cases)
        EXPECT_EQ(ThumbnailListAddresses(c.page, "https://h/item.htm"), c.addresses) << c.name;
}

// The reader returns what follows the description division's opening tag, but only when that
// content holds a picture tag or background in any case; text alone gives an empty result.
TEST(ItemTextTest, InlineDescriptionCountsOnlyWithAPicture)
{
    EXPECT_EQ(InlineDescription("<div id=\"description\"><IMG SRC=a.jpg></div>"),
              "<IMG SRC=a.jpg>");
    EXPECT_EQ(InlineDescription("<div id=\"description\"><TD BACKGROUND=b.jpg></div>"),
              "<TD BACKGROUND=b.jpg>");
    EXPECT_EQ(InlineDescription("<div id=\"description\">描述加载中</div>"), "");
}

TEST(ItemTextTest, LargePictureEndsAtTheFirstPictureExtension)
{
    // Only the path is searched, so ".jpg" inside the host does not count, and neither does an
    // extension run on by a letter as in "a.jpgx"; the case of the extension is kept, and an
    // address with none comes back whole.
    const struct {
        const char* thumbnail;
        const char* large;
    } cases[] = {
        {"http://g.example/i4/TB1_!!0-item_pic.jpg_60x60q90.jpg",
         "http://g.example/i4/TB1_!!0-item_pic.jpg"},
        {"http://g.example/a.png_50x50.jpg_.webp", "http://g.example/a.png"},
        {"http://g.example/a.JPEG_50x50.jpg", "http://g.example/a.JPEG"},
        {"http://g.example/a.webp", "http://g.example/a.webp"},
        {"http://jpg.example.jpg/a.gif_q9.jpg", "http://jpg.example.jpg/a.gif"},
        {"http://g.example/a.jpgx/b.jpg_1.jpg", "http://g.example/a.jpgx/b.jpg"},
        {"http://g.example/show?id=3", "http://g.example/show?id=3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LargePictureAddress(c.thumbnail), c.large) << c.thumbnail;
}

TEST(ItemTextTest, LazyPictureTakesThePlaceOfItsPlaceholder)
{
    // Lazy attributes data-ks-lazyload and data-original win over src unless blank, "//" takes
    // https from this base, and background beats data-src.
    const std::string base = "https://d.example/i/desc.htm";
    const struct {
        const char* match;
        const char* address;
    } cases[] = {
        {R"(<img src="https://a.example/s.gif" data-ks-lazyload="//p.example/a.jpg">)",
         "https://p.example/a.jpg"},
        {R"(<img data-original='http://p.example/b.jpg' src=s.gif>)", "http://p.example/b.jpg"},
        {R"(<img src="http://p.example/c.jpg" data-ks-lazyload=" ">)", "http://p.example/c.jpg"},
        {R"(<img src="//p.example/d.jpg">)", "https://p.example/d.jpg"},
        {R"(<td background="http://p.example/e.jpg" data-src="x.jpg">)",
         "http://p.example/e.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescPictureAddress(c.match, base), c.address) << c.match;
}

TEST(ItemTextTest, UnclosedMarkupIsReadInOnePass)
{
    // Every rule below rescanning the rest of the page would take minutes on this page.
    const size_t count = 100000;
    // Each piece opens a tb-s50 division and an img tag and starts a descUrl value, none of which
    // ever closes.
    std::string page;
    for (size_t i = 0; i < count; ++i)
        page += "<div class=\"tb-pic tb-s50\"><img data-src=\"p.jpg_50x50.jpg\" descUrl:'//d";
    // Every piece still yields its one thumbnail despite the unclosed markup.
    EXPECT_EQ(ThumbnailListAddresses(page, "http://h/").size(), count);
    // Each descUrl:'//d quote never closes, so no description address is found.
    EXPECT_EQ(DescAddressOf(page, "http://dsc.example", "http://dsc", "http://h/"), "");
    // With no closing tag the description runs to the page's end, and its img tags give it a
    // picture, so its length equals the page's.
    EXPECT_EQ(InlineDescription("<div id=\"description\">" + page).size(), page.size());
}

}  // namespace
