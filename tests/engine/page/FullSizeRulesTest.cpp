/*
 * Table tests for the full-size rules. FullSizeCandidates lists larger addresses to try for a
 * picture, always ending with the address itself. FullSizeKey maps each size of one picture to a
 * single key, and ShownSizeOf reads the size an address states. Larger checks and strips that
 * trailing address, so each table lists only the proposed candidates, in the order they are tried.
 */
#include "engine/page/FullSizeRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TCase {
    const char* in;
    std::vector<std::string> out;  // the candidates before the address itself
};

std::vector<std::string> Larger(const std::string& address)
{
    std::vector<std::string> urls;
    for (const TFullSizeCandidate& candidate : FullSizeCandidates(address))
        urls.push_back(candidate.Url);
    // The check runs before pop_back, so a list that lost the input fails visibly instead of
    // silently dropping a real candidate.
    EXPECT_EQ(urls.back(), address) << "the page's own address comes last";
    urls.pop_back();
    return urls;
}

void ExpectTable(const std::vector<TCase>& cases)
{
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Larger(c.in), c.out);
    }
}

TEST(FullSizeRules, MediaWikiThumbnailsBecomeTheirFile)
{
    // The sized copy and the thumb folder go together. For example,
    // .../thumb/a/ab/Name.jpg/220px-Name.jpg gives .../a/ab/Name.jpg, and an svg rendered to png
    // maps back to the svg. An address without thumb, or one whose last part is not a sized copy,
    // gives nothing.
    ExpectTable({
        {"https://upload.wikimedia.org/wikipedia/commons/thumb/a/ab/Name.jpg/220px-Name.jpg",
         {"https://upload.wikimedia.org/wikipedia/commons/a/ab/Name.jpg"}},
        {"https://wiki.example.org/w/images/thumb/3/3f/Map.svg/640px-Map.svg.png",
         {"https://wiki.example.org/w/images/3/3f/Map.svg"}},
        {"https://upload.wikimedia.org/wikipedia/commons/a/ab/Name.jpg", {}},
        // A folder called thumb that holds no sized copy is nobody's thumbnail.
        {"https://example.com/thumb/a/ab/Name.jpg/cover.jpg", {}},
    });
}

TEST(FullSizeRules, WordPressSizesAndPhoton)
{
    const std::string up = "https://static.example.com/wp-content/uploads/2019/04/";
    // A trailing -WxH or -scaled before the extension is removed, -scaled-300x200 as a whole,
    // along with any query, and the extension's case is kept. An underscore size, or a size
    // outside the uploads folder, stays. On the i0/i2 proxy hosts the candidates are the unsized
    // file, then the path without its query, then the address on its own host.
    ExpectTable({
        {(up + "120028-1020x640.jpg").c_str(), {up + "120028.jpg"}},
        {(up + "photo-scaled.jpg").c_str(), {up + "photo.jpg"}},
        {(up + "photo-scaled-300x200.JPG?resize=300").c_str(), {up + "photo.JPG"}},
        {(up + "BreakingNews_TopImg_2000-780x500.jpg").c_str(),
         {up + "BreakingNews_TopImg_2000.jpg"}},
        // A size that is the name's own, not a copy's.
        {(up + "209409_dr_Padres_2000x1071.jpg").c_str(), {}},
        {"https://example.com/images/photo-300x200.jpg", {}},
        {"https://i0.wp.com/example.com/wp-content/uploads/a-300x200.jpg?w=640&ssl=1",
         {"https://i0.wp.com/example.com/wp-content/uploads/a.jpg",
          "https://i0.wp.com/example.com/wp-content/uploads/a-300x200.jpg",
          "https://example.com/wp-content/uploads/a-300x200.jpg"}},
        {"https://i2.wp.com/example.com/b.png?resize=300%2C200",
         {"https://i2.wp.com/example.com/b.png", "https://example.com/b.png"}},
    });
}

TEST(FullSizeRules, ImageServicesDropTheirSizes)
{
    // Transformation segments before the version segment are removed. Size queries on the image
    // hosts are dropped whole, while a -2000x1000 in the name stays. On the shop host a _300x300,
    // _grande or _600x@2x suffix is cut, but ?v= stays.
    ExpectTable({
        {"https://res.cloudinary.com/demo/image/upload/w_300,h_200,c_fill/q_auto/v1571/s/a.jpg",
         {"https://res.cloudinary.com/demo/image/upload/v1571/s/a.jpg"}},
        {"https://res.cloudinary.com/demo/image/upload/v1571/s/a.jpg", {}},
        {"https://acme.imgix.net/p/a.jpg?w=300&h=200&fit=crop", {"https://acme.imgix.net/p/a.jpg"}},
        {"https://images.ctfassets.net/sp/id/hash/a.png?w=600&fm=webp",
         {"https://images.ctfassets.net/sp/id/hash/a.png"}},
        {"https://cdn.sanity.io/images/p/prod/abc-2000x1000.jpg?w=300&auto=format",
         {"https://cdn.sanity.io/images/p/prod/abc-2000x1000.jpg"}},
        {"https://cdn.shopify.com/s/files/1/0/p/shirt_300x300.jpg?v=16",
         {"https://cdn.shopify.com/s/files/1/0/p/shirt.jpg?v=16"}},
        {"https://cdn.shopify.com/s/files/1/0/p/shirt_grande.png", {"https://cdn.shopify.com/s/files/1/0/p/shirt.png"}},
        {"https://shop.example.com/cdn/shop/files/a_600x@2x.jpg",
         {"https://shop.example.com/cdn/shop/files/a.jpg"}},
    });
}

TEST(FullSizeRules, SiteOptimisersGiveTheirSource)
{
    // An optimiser address gives way to the source it wraps. The url parameter is percent-decoded,
    // and a path-only value is resolved on the same host. The path-style form drops its first,
    // options segment and reads https:/ with one slash as a full address.
    ExpectTable({
        {"https://site.example/_next/image?url=%2Fimg%2Fa.jpg&w=640&q=75",
         {"https://site.example/img/a.jpg"}},
        {"https://site.example/_next/image?url=https%3A%2F%2Fcdn.example%2Fb.png&w=1080&q=75",
         {"https://cdn.example/b.png"}},
        {"https://site.example/_vercel/image?url=%2Fc.webp&w=320", {"https://site.example/c.webp"}},
        {"https://site.example/_ipx/w_300&f_webp/img/a.jpg", {"https://site.example/img/a.jpg"}},
        {"https://site.example/_ipx/s_300x200/https:/cdn.example/b.jpg",
         {"https://cdn.example/b.jpg"}},
    });
}

TEST(FullSizeRules, GoogleAndMediumSizes)
{
    const std::string b = "https://1.bp.blogspot.com/-YI/Vy7/AAAxI/a7D6/";
    // Size segments such as s640, w72-h72-p-nu or s72-c become s0, and =w300-h200-c after an id
    // becomes =s0; s0 already present gives nothing. On the article image hosts resize:fit:1400,
    // max/1400 and max/800 are removed, and the max/ form on the main host moves under v2/.
    ExpectTable({
        {(b + "s640/block-diagram.png").c_str(), {b + "s0/block-diagram.png"}},
        {(b + "w72-h72-p-nu/S7302801.JPG").c_str(), {b + "s0/S7302801.JPG"}},
        {(b + "s72-c/a.png").c_str(), {b + "s0/a.png"}},
        {(b + "s0/a.png").c_str(), {}},
        {"https://blogger.googleusercontent.com/img/b/R29v/AVvX/s320/a.jpg",
         {"https://blogger.googleusercontent.com/img/b/R29v/AVvX/s0/a.jpg"}},
        {"https://lh3.googleusercontent.com/AbCd=w300-h200-c", {"https://lh3.googleusercontent.com/AbCd=s0"}},
        {"https://lh3.googleusercontent.com/AbCd=s0", {}},
        {"https://miro.medium.com/v2/resize:fit:1400/1*2KPmabc.jpeg",
         {"https://miro.medium.com/v2/1*2KPmabc.jpeg"}},
        {"https://miro.medium.com/max/1400/0*abc.png", {"https://miro.medium.com/v2/0*abc.png"}},
        {"https://cdn-images-1.medium.com/max/800/1*a.png", {"https://cdn-images-1.medium.com/1*a.png"}},
    });
}

TEST(FullSizeRules, NewspaperRenditionsAndMarketplacePictures)
{
    // A named rendition is replaced by the larger names, largest first. The resizing host maps to
    // the media host with its query gone. A _400x400.jpg or _q50.jpg_.webp tail after the
    // picture's own extension is cut, while _small before the extension stays.
    ExpectTable({
        {"https://static01.nyt.com/images/2020/01/01/us/a-articleLarge.jpg?quality=75",
         {"https://static01.nyt.com/images/2020/01/01/us/a-superJumbo.jpg",
          "https://static01.nyt.com/images/2020/01/01/us/a-jumbo.jpg"}},
        {"https://i.guim.co.uk/img/media/ab12/0_0_2000_1200/master/2000.jpg?width=620&s=ff",
         {"https://media.guim.co.uk/ab12/0_0_2000_1200/master/2000.jpg"}},
        {"https://img.example.com/bao/i1/X.jpg_400x400.jpg", {"https://img.example.com/bao/i1/X.jpg"}},
        {"https://img.example.com/i2/X.jpg_q50.jpg_.webp", {"https://img.example.com/i2/X.jpg"}},
        {"https://img.example.com/i3/X.png_.webp", {"https://img.example.com/i3/X.png"}},
        {"https://img.example.com/i3/X_small.jpg", {}},
    });
}

TEST(FullSizeRules, SizeInTheQueryOfAPictureFile)
{
    // Only the size parameters go, and the others keep their order, so ?w=300&v=2 leaves ?v=2.
    // wide is not a size name, and a query on a path without a picture extension is left alone.
    ExpectTable({
        {"https://cdn.example/a.jpg?w=300&v=2", {"https://cdn.example/a.jpg?v=2"}},
        {"https://cdn.example/a.jpg?width=300&height=200", {"https://cdn.example/a.jpg"}},
        {"https://cdn.example/a.png?size=large", {"https://cdn.example/a.png"}},
        {"https://cdn.example/a.png?resize=640,480&crop=1", {"https://cdn.example/a.png?crop=1"}},
        // The query names the picture: without it there is none.
        {"https://cdn.example/image.php?id=4&w=300", {}},
        {"https://cdn.example/a.jpg?v=2", {}},
        {"https://cdn.example/a.jpg?wide=1", {}},
    });
}

TEST(FullSizeRules, SizesOfOnePictureShareTheirKey)
{
    const std::string up = "https://static.example.com/wp-content/uploads/2019/04/";
    // Every size of picture 120028 and the plain file share one key, while another picture of a
    // similar size does not. Segments s640 and s1600 collapse to one key too.
    for (const char* size : {"-1020x640", "-1560x979", "-1200x630", "-300x188", ""}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(FullSizeKey(up + "120028" + size + ".jpg"), up + "120028.jpg");
    }
    EXPECT_NE(FullSizeKey(up + "120109-1020x680.jpg"), FullSizeKey(up + "120028-1020x640.jpg"));
    const std::string b = "https://1.bp.blogspot.com/-YI/Vy7/AAAxI/a7D6/";
    EXPECT_EQ(FullSizeKey(b + "s640/a.png"), FullSizeKey(b + "s1600/a.png"));
}

TEST(FullSizeRules, ShownSizeComesFromTheAddress)
{
    struct TSizeCase {
        const char* address;
        int width, height, longSide;
    };
    // Width and height come from a WxH pair, the width alone from a px thumbnail name or a w
    // query, and the long side alone from an sNNN segment. An address that states no size gives
    // zeros.
    const TSizeCase cases[] = {
        {"https://e.com/wp-content/uploads/a-1020x640.jpg", 1020, 640, 0},
        {"https://1.bp.blogspot.com/-a/b/c/d/s640/a.png", 0, 0, 640},
        {"https://upload.wikimedia.org/w/thumb/a/ab/N.jpg/220px-N.jpg", 220, 0, 0},
        {"https://img.example.com/X.jpg_400x400.jpg", 400, 400, 0},
        {"https://cdn.example/a.jpg?w=300", 300, 0, 0},
        {"https://cdn.example/a.jpg", 0, 0, 0},
    };
    for (const TSizeCase& c : cases) {
        SCOPED_TRACE(c.address);
        const TShownSize shown = ShownSizeOf(c.address);
        EXPECT_EQ(shown.Width, c.width);
        EXPECT_EQ(shown.Height, c.height);
        EXPECT_EQ(shown.LongSide, c.longSide);
    }
    // A stated size of 1020x640 exceeds 800x600 but not 2496x1566, a long side of 640 exceeds
    // 600x400, and an empty size exceeds nothing.
    EXPECT_TRUE(ShownSizeOf("https://e.com/wp-content/uploads/a-1020x640.jpg").LargerThan(800, 600));
    EXPECT_FALSE(ShownSizeOf("https://e.com/wp-content/uploads/a-1020x640.jpg").LargerThan(2496, 1566));
    EXPECT_TRUE(ShownSizeOf("https://1.bp.blogspot.com/-a/b/c/d/s640/a.png").LargerThan(600, 400));
    EXPECT_FALSE(TShownSize{}.LargerThan(1, 1));
}

}  // namespace
