/*
 * Checks ScanPagePictures, which reads a page's bytes, fetches the style sheets the page names
 * through the caller's fetch function, and hands on each picture address. Each address is resolved
 * against the page, its base or the sheet it came from. The Scan helper records both the addresses
 * handed on and every fetch, so the tests fix order, deduplication and which sheets are asked for.
 * Later tests cover base href, the pairing of thumbnails with the pictures their links lead to,
 * and the bounds a scan keeps.
 */
#include "engine/page/PagePictures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct TScan {
    std::vector<std::string> addresses;
    std::vector<std::string> fetched;
};

TScan Scan(const std::string& page, const std::string& pageUrl,
           const std::map<std::string, std::string>& sheets = {})
{
    TScan scan;
    // Serves only the given sheets and fails every other address. Each request is logged before
    // the lookup, so failed fetches also appear in fetched.
    const TFetchText fetch = [&](const std::string& url) -> TResult<TFetchedText> {
        scan.fetched.push_back(url);
        const auto sheet = sheets.find(url);
        if (sheet == sheets.end())
            return Failed("404 Not Found");
        // moved.css reports a different final address, as after a redirect, so its url(m.gif)
        // resolves beside new.css rather than beside moved.css.
        return TFetchedText{sheet->second, url == "http://h/wedding/css/moved.css"
                                               ? "http://h/elsewhere/new.css"
                                               : url};
    };
    ScanPagePictures(page, pageUrl, fetch,
                     [&](const std::string& address) { scan.addresses.push_back(address); });
    return scan;
}

// Page bytes in, addresses out, in the page's order, style sheets' pictures where they stand.
TEST(PagePictures, AddressesInPageOrder)
{
    const std::string page =
        "<html><head><link rel=stylesheet href=\"css/site.css\">"
        "<link rel=stylesheet href=\"css/missing.css\"><link rel=stylesheet href=css/site.css>"
        "<link rel=\"alternate stylesheet\" href=\"css/moved.css\">"
        "<style>body { background: url(img/Body.PNG) }</style></head><body>"
        "<img src=\"pics/C.jpg\"><img src=\"data:image/gif;base64,R0lGOD\">"
        "<img src=\"javascript:void(0)\"><a href=\"big.jpg\"><img src=\"/top.gif#x\"></a>"
        "<img src=\"//cdn.example/a.webp\"><img src=\"../up.jpg?a=1&amp;b=2\">"
        "</body></html>";
    // site.css is linked twice but fetched once, and its pictures stand where the first link does;
    // its font and its data: picture are dropped. missing.css fails and adds nothing, while the
    // alternate sheet is still fetched. In the page, data: and javascript: sources are skipped,
    // the #x fragment is cut, //cdn takes the page's scheme and &amp; is decoded.
    const TScan scan =
        Scan(page, "http://h/wedding/index.html",
             {{"http://h/wedding/css/site.css",
               "@font-face{src:url(../fonts/f.woff2)} .m{background:url(\"../img/bg.jpg\")}"
               ".d{background:url(data:image/png;base64,iVBOR)}"},
              {"http://h/wedding/css/moved.css", ".m{background:url(m.gif)}"}});
    const std::vector<std::string> addresses = {
        "http://h/wedding/img/bg.jpg", "http://h/elsewhere/m.gif",
        "http://h/wedding/img/Body.PNG", "http://h/wedding/pics/C.jpg",
        "http://h/top.gif", "http://h/wedding/big.jpg", "http://cdn.example/a.webp",
        "http://h/up.jpg?a=1&b=2",
    };
    EXPECT_EQ(scan.addresses, addresses);
    const std::vector<std::string> fetched = {"http://h/wedding/css/site.css",
                                              "http://h/wedding/css/missing.css",
                                              "http://h/wedding/css/moved.css"};
    EXPECT_EQ(scan.fetched, fetched);
}

// A <style> block's @import names a sheet as a <link> does, its pictures where the block
// stands; the sheets that fetched sheets import are left alone, as the page does not name them.
TEST(PagePictures, SheetsThatStyleBlocksImport)
{
    const std::string page =
        "<style>@import \"css/a.css\"; .p{background:url(img/page.png)}</style>"
        "<link rel=stylesheet href=\"css/b.css\"><img src=last.jpg>";
    // a.css is fetched for the block's @import, and its picture comes before the block's own url.
    // The imports inside fetched sheets, c.css from a.css and a.css from b.css, are never
    // followed.
    const TScan scan = Scan(
        page, "http://h/d/index.html",
        {{"http://h/d/css/a.css", "@import url(deep/c.css); .a{background:url(a.png)}"},
         {"http://h/d/css/deep/c.css", ".c{background:url(c.png)}"},
         {"http://h/d/css/b.css", "@import 'a.css'; .b{background:url(b.png)}"}});
    const std::vector<std::string> addresses = {"http://h/d/css/a.png", "http://h/d/img/page.png",
                                                "http://h/d/css/b.png", "http://h/d/last.jpg"};
    EXPECT_EQ(scan.addresses, addresses);
    const std::vector<std::string> fetched = {"http://h/d/css/a.css", "http://h/d/css/b.css"};
    EXPECT_EQ(scan.fetched, fetched);
}

TEST(PagePictures, BaseHrefAgainstThePageAddress)
{
    const struct {
        const char* what;
        std::string page;
        std::vector<std::string> addresses;
    } cases[] = {
        {"relative base", "<base href=\"/static/\"><img src=a.png>", {"http://h/static/a.png"}},
        {"base on another host", "<base href=\"http://elsewhere/x/\"><img src=a.png>",
         {"http://elsewhere/x/a.png"}},
        {"base after the picture still counts", "<img src=a.png><base href=\"/b/\">",
         {"http://h/b/a.png"}},
        {"unusable base is left aside", "<base href=\"javascript:x\"><img src=a.png>",
         {"http://h/d/a.png"}},
    };
    // A base found anywhere in the page applies even to pictures before it. A javascript: base is
    // ignored, so the page's own folder is used.
    for (const auto& c : cases)
        EXPECT_EQ(Scan(c.page, "http://h/d/page.htm").addresses, c.addresses) << c.what;
}

}  // namespace

// With onLinked, a link to a picture and the thumbnail it wraps come as a pair, resolved,
// and a link that wraps none alone; without linked pictures, only the thumbnails come.
TEST(PagePictures, ThumbnailsComeWithThePictureTheirLinkLeadsTo)
{
    const std::string page = "<a href=big/1.jpg><img src=t/1.jpg srcset=\"t/1-2x.jpg 2x\"></a>"
                             "<a href=/photo.png>photo</a><img src=/plain.gif>";
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "linked" : "no linked pictures");
        std::vector<std::string> seen;
        // Going by the bounds test, the first two fields cap the pictures handed on and the sheets
        // fetched; the third turns linked pictures on.
        const TScanBounds bounds{1000, 10, linked};
        const TFetchText none = [](const std::string&) -> TResult<TFetchedText> {
            return Failed("404 Not Found");
        };
        ScanPagePictures(
            page, "http://h/g/index.html", none,
            [&](const std::string& address) { seen.push_back(address); }, bounds, {}, {},
            [&](const std::string& link, const std::string& thumbnail) {
                seen.push_back(thumbnail + " -> " + link);
            });
        // With links on, the thumbnail and its 2x candidate each come paired with the link's
        // picture, followed by the link itself with an empty thumbnail. The text-only link comes
        // alone, and the unwrapped img still goes to the address callback. With links off, both
        // links' pictures disappear.
        const std::vector<std::string> withLinks = {
            "http://h/g/t/1.jpg -> http://h/g/big/1.jpg",
            "http://h/g/t/1-2x.jpg -> http://h/g/big/1.jpg",
            " -> http://h/g/big/1.jpg", " -> http://h/photo.png", "http://h/plain.gif"};
        const std::vector<std::string> without = {"http://h/g/t/1.jpg", "http://h/g/t/1-2x.jpg",
                                                  "http://h/plain.gif"};
        EXPECT_EQ(seen, linked ? withLinks : without);
    }
}

// A hostile page may name a million pictures and endless sheets: the scan hands on its
// bounds' worth and counts the rest.
TEST(PagePictures, BoundsOnWhatAPageMayBring)
{
    std::string page;
    for (int i = 0; i < 1000000; ++i)
        page += "<img src=/p" + std::to_string(i) + ".jpg>";
    for (int i = 0; i < 5; ++i)
        page += "<link rel=stylesheet href=/s" + std::to_string(i) + ".css>";
    int handedOn = 0;
    std::vector<std::string> fetched;
    // Every fetch succeeds and each sheet holds one picture, so a sheet's picture past the limit
    // shows in the count.
    const TFetchText fetch = [&](const std::string& url) -> TResult<TFetchedText> {
        fetched.push_back(url);
        return TFetchedText{"a{background:url(x.png)}", url};
    };
    const TScanSkipped skipped = ScanPagePictures(
        page, "http://h/", fetch, [&](const std::string&) { ++handedOn; }, {100000, 2});

    // The million img tags come before the five links. The first 100000 are handed on and 900000
    // skipped; by the time the two allowed sheets are fetched the picture limit is spent, so each
    // sheet's x.png adds one more skip, 900000 + 2. The other three links count as skipped sheets.
    EXPECT_EQ(handedOn, 100000);
    EXPECT_EQ(skipped.Pictures, 1000000 - 100000 + 2);
    EXPECT_EQ(skipped.Handed, 100000);
    EXPECT_EQ(fetched, (std::vector<std::string>{"http://h/s0.css", "http://h/s1.css"}));
    EXPECT_EQ(skipped.Sheets, 3);
}
