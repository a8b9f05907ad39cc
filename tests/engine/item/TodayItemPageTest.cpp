/*
 * Checks the reader of today's item page form against saved pages. ReadTodayItemPage must
 * recognise the rendered page and several rewritten forms of it. It must give the title and the
 * gallery, variant and description pictures as originals, and it must turn away the served shell,
 * the login page, an older page and stray markup. Expected originals come from a tab-separated
 * truth file filtered by role. ItemOriginal is checked on its own for how a reference is cut back
 * and made absolute, and IsLoginPage for how a login page is known.
 */
#include "engine/item/TodayItemPage.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kPageUrl = "https://item.taobao.com/item.htm?id=756390128844";
// Every recognised form must give exactly this heading text, byte for byte.
const std::string kTitle = "云南普洱茶熟茶饼357g七子饼勐海古树茶叶礼盒装";

std::string Fixture(const std::string& name)
{
    // Reads the fixture whole as raw bytes from the folder the build names in
    // IMGARNER_TEST_FIXTURES. A missing file fails the current test but still returns an empty
    // string, so the caller carries on.
    std::ifstream file(std::string(IMGARNER_TEST_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // Each search resumes after the inserted text, so a replacement that contains from is not
    // matched again. For example, turning thumbnailPic--x into PicGallery--thumbnailPic--x resumes
    // at 0 + 26 = 26, past the new text, instead of prefixing forever.
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The originals of one role in the model's truth, in its order, each once, made https.
std::vector<std::string> Truth(const std::string& role)
{
    std::vector<std::string> originals;
    std::istringstream lines(Fixture("item-today/truth.tsv"));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        // A row needs at least six fields. Only rows with this item id in field 0 and the asked
        // role in field 2 count. Field 5 holds a scheme-relative address, which the https: prefix
        // completes.
        if (fields.size() < 6 || fields[0] != "756390128844" || fields[2] != role)
            continue;
        const std::string original = "https:" + fields[5];
        // A picture the truth lists twice is expected only once, at its first position.
        if (std::find(originals.begin(), originals.end(), original) == originals.end())
            originals.push_back(original);
    }
    return originals;
}

// The page as its script drew it, in the forms other deploys give it: other hashes, a module
// in front of each class.
TEST(TodayItemPageTest, ReadsEveryPictureOfTheRenderedPageAsItsOriginal)
{
    const std::string rendered = Fixture("item-pages/today-taobao-756390128844.rendered.html");
    // Each form must read the same as the rendered page. The prefixed mark, changed hash suffixes
    // and module-prefixed classes mean a pass needs a match on the class stem rather than on the
    // whole class string.
    const struct {
        const char* name;
        std::string markup;
    } forms[] = {
        {"as rendered", rendered},
        {"with a byte order mark", "\xEF\xBB\xBF" + rendered},
        {"other hashes",
         Replaced(Replaced(Replaced(Replaced(rendered, "thumbnailPic--aflU1GHl",
                                             "thumbnailPic--QasTmWDm"),
                                    "mainPic--jTA5XUGq", "mainPic--x1"),
                           "valueItemImg--1Ej6AZW5", "valueItemImg--Zz9"),
                  "mainTitle--TSaxBx3B", "mainTitle--k0")},
        {"module in front",
         Replaced(Replaced(Replaced(rendered, "thumbnailPic--", "PicGallery--thumbnailPic--"),
                           "valueItemImg--", "SkuContent--valueItemImg--"),
                  "mainTitle--", "ItemHeader--mainTitle--")},
    };
    // Variants are the sku pictures that the gallery does not already show, kept in truth order.
    std::vector<std::string> variants;
    const std::vector<std::string> gallery = Truth("gallery");
    for (const std::string& variant : Truth("sku"))
        if (std::find(gallery.begin(), gallery.end(), variant) == gallery.end())
            variants.push_back(variant);
    // Guards the fixture itself: an empty or changed truth file stops here, before the equality
    // checks could pass on two empty lists.
    ASSERT_EQ(gallery.size(), 7u);
    ASSERT_EQ(variants.size(), 4u);
    for (const auto& form : forms) {
        // Names the form in every failure reported below.
        SCOPED_TRACE(form.name);
        const TTodayItemPage item = ReadTodayItemPage(form.markup, kPageUrl);
        EXPECT_TRUE(item.Recognised);
        EXPECT_EQ(item.Title, kTitle);
        EXPECT_EQ(item.Gallery, gallery);
        EXPECT_EQ(item.Variants, variants);
        // The description is compared with the desc role as listed, with no filtering against the
        // gallery.
        EXPECT_EQ(item.Description, Truth("desc"));
    }
}

// What a description holds beside its single pictures: lazy ones by any of the usual
// attributes, backgrounds, placeholders standing for nothing, a picture twice.
TEST(TodayItemPageTest, DescriptionTakesEveryPictureItShowsOnce)
{
    // Only pictures inside descV8-container count, so the image after the closing divs must be
    // left out. The expected list traces as follows. 1.jpg appears once, though the last img names
    // it again in data-src. 2.png comes from data-ks-lazyload with its _.webp cut. 3.jpg comes
    // from the background url with its size tail cut. Both data: placeholders are dropped, and the
    // last img's data-src wins over its own src.
    const std::string page =
        "<div id=\"picGalleryEle\"></div><div class=\"desc-root\"><div class=\"descV8-container\">"
        "<img src=\"//img.alicdn.com/d/1.jpg\">"
        "<img class=\"lazyload\" src=\"data:image/gif;base64,R0lGOD\" data-ks-lazyload="
        "\"//img.alicdn.com/d/2.png_.webp\">"
        "<p style=\"background: url('//img.alicdn.com/d/3.jpg_750x750.jpg')\">x</p>"
        "<img src=\"data:image/gif;base64,R0lGOD\">"
        "<img data-src=\"//img.alicdn.com/d/1.jpg\" src=\"//img.alicdn.com/p-2-2.png\">"
        "</div></div><img src=\"//img.alicdn.com/after.jpg\">";
    const TTodayItemPage item = ReadTodayItemPage(page, kPageUrl);
    EXPECT_EQ(item.Description,
              (std::vector<std::string>{"https://img.alicdn.com/d/1.jpg",
                                        "https://img.alicdn.com/d/2.png",
                                        "https://img.alicdn.com/d/3.jpg"}));
}

// The shell as served, the login page and the older forms are no page of today's form.
TEST(TodayItemPageTest, OtherPagesAreNotTakenForIt)
{
    // Each page must give Recognised false and an empty gallery. The last case shows that a
    // thumbnail class alone does not make a page of this form.
    const struct {
        const char* name;
        std::string markup;
    } pages[] = {
        {"the shell", Fixture("item-today/pages/item-756390128844.html")},
        {"the login page", Fixture("item-today/pages/login.html")},
        {"a page of 2014", Fixture("item-pages/02-tmall-36976652258.html")},
        {"nothing", ""},
        {"a thumbnail outside the gallery",
         "<div><img class=\"thumbnailPic--a\" src=\"//img.alicdn.com/a.jpg_q50.jpg\"></div>"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        const TTodayItemPage item = ReadTodayItemPage(page.markup, kPageUrl);
        EXPECT_FALSE(item.Recognised);
        EXPECT_TRUE(item.Gallery.empty());
    }
}

TEST(TodayItemPageTest, OriginalIsTheAddressCutAfterItsFirstPictureExtension)
{
    // Each reference is trimmed, given https and the page host when these are missing, and cut
    // right after the first picture extension. For example, .jpg_q50.jpg_.webp ends at the first
    // .jpg. In e.jpgx/f.gif, .jpgx is passed over because the extension must end there. An http
    // scheme stays http, and data:, javascript: or empty references give an empty string.
    const struct {
        const char* reference;
        const char* original;
    } cases[] = {
        {"//img.alicdn.com/i/O1CN01AbCd_!!2211714949103.jpg_q50.jpg_.webp",
         "https://img.alicdn.com/i/O1CN01AbCd_!!2211714949103.jpg"},
        {"//gw.alicdn.com/i/O1CN01x_!!0-item_pic.jpg_110x10000Q75.jpg_.webp",
         "https://gw.alicdn.com/i/O1CN01x_!!0-item_pic.jpg"},
        {"//img.alicdn.com/i/a.png_.webp", "https://img.alicdn.com/i/a.png"},
        {"//img.alicdn.com/i/a.png_90x90q30.jpg_.webp", "https://img.alicdn.com/i/a.png"},
        {" https://img.alicdn.com/i/b.jpg ", "https://img.alicdn.com/i/b.jpg"},
        {"http://img.alicdn.com/i/c.jpg_60x60.jpg", "http://img.alicdn.com/i/c.jpg"},
        {"/i/d.jpeg_400x400.jpg", "https://item.taobao.com/i/d.jpeg"},
        {"//img.alicdn.com/i/e.jpgx/f.gif_.webp", "https://img.alicdn.com/i/e.jpgx/f.gif"},
        {"data:image/png;base64,iVBORw0KGgo=", ""},
        {"javascript:alert(1)", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(ItemOriginal(c.reference, kPageUrl), c.original);
    }
}

TEST(TodayItemPageTest, LoginPageIsKnownByItsHostOrItsForm)
{
    const std::string login = Fixture("item-today/pages/login.html");
    const std::string shell = Fixture("item-today/pages/item-756390128844.html");
    // A login host counts whatever its case, and so does the login form served on the item
    // address. A login host named only in the query does not count. Nor does the shell, even
    // though it links to the logout.
    const struct {
        const char* name;
        std::string url;
        std::string page;
        bool login;
    } cases[] = {
        {"login host", "https://login.taobao.com/member/login.jhtml?redirectURL=x", "", true},
        {"mall login host", "https://LOGIN.TMALL.COM/", "", true},
        {"login form on the item address", kPageUrl, login, true},
        {"the shell links to the logout", kPageUrl, shell, false},
        {"a login host in the query", "https://item.taobao.com/item.htm?r=login.taobao.com",
         "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsLoginPage(c.url, c.page), c.login);
    }
}

}  // namespace
