/*
 * Checks FindPageReferences, which reads page bytes and returns every picture reference the markup
 * names, in document order, along with the first base href. Each reference carries a kind and a
 * value; thumbnails also carry the page or picture their wrapping link leads to. Every table case
 * also requires FindMarkupReferences to return exactly the same references, and one test runs both
 * over hand-built tricky pages and a folder of saved pages. The tables fix which attributes and
 * elements count, how srcset and lazy attributes choose a candidate, and which values are refused
 * as no picture addresses.
 */
#include "engine/page/PageReferences.h"

#include "TestFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The copies kept beside the tests.
std::string FixturesInSource()
{
    // The fixture folder fixed at build time; the corpus test lets the IMGARNER_FIXTURES
    // environment variable replace it.
    return std::string(IMGARNER_TEST_FIXTURES);
}

using namespace std::string_literals;

// Turns references into strings, prefixing sheet: for Stylesheet and linked: for Linked, so a
// table can show kind and value together. Other kinds show the bare value.
std::vector<std::string> ValuesOf(const std::string& page)
{
    std::vector<std::string> values;
    for (const TPageReference& reference : FindPageReferences(page).references)
        values.push_back(reference.kind == TReferenceKind::Stylesheet ? "sheet:" + reference.value
                         : reference.kind == TReferenceKind::Linked ? "linked:" + reference.value
                                                                     : reference.value);
    return values;
}

// Page bytes in, references out in document order.
TEST(PageReferences, EveryKindOfPictureInDocumentOrder)
{
    // Values come back as written, not resolved. Capitals and relative paths are kept, surrounding
    // blanks are trimmed, character references are decoded, and inner line breaks are left for a
    // later resolver. From srcset the widest or densest candidate is taken beside src, and a
    // candidate equal to src appears once. Unquoted values end at whitespace or >, so the broken
    // markup yields a.jpg<img as one value, while an unclosed quote at the end of the page still
    // yields c.jpg.
    const struct {
        const char* what;
        std::string page;
        std::vector<std::string> references;
    } cases[] = {
        {"capitals kept", "<IMG SRC=\"/Caps/Big.JPG\">", {"/Caps/Big.JPG"}},
        {"quoting styles", "<img src='single.png' alt=\"x\"><img src=/plain.gif width=10>",
         {"single.png", "/plain.gif"}},
        {"blanks around the value", "<img src=\" \t/padded.jpg \">", {"/padded.jpg"}},
        {"apostrophe and space inside quotes", "<img src=\"it's a.jpg\">", {"it's a.jpg"}},
        {"blanks around =", "<img src = \"/spaced.jpg\">", {"/spaced.jpg"}},
        {"tab and line break after the tag name", "<img\tsrc=\"/tab.jpg\"><img\nsrc=\"/nl.jpg\">",
         {"/tab.jpg", "/nl.jpg"}},
        {"> inside alt", "<img alt=\"a>b\" src=\"/late.jpg\">", {"/late.jpg"}},
        {"character references", "<img src=\"/p?a=1&amp;b=2&#38;c=3&#x26;d\">",
         {"/p?a=1&b=2&c=3&d"}},
        {"line break inside the value stays for the resolver", "<img src=\"/line\nbreak.jpg\">",
         {"/line\nbreak.jpg"}},
        {"no source, empty source", "<img alt=\"none\"><img src=\"\">", {}},
        {"background on any element, with src too",
         "<body background=b.jpg><img src=\"/a.jpg\" background=\"/c.jpg\"><td background=d.gif>",
         {"b.jpg", "/a.jpg", "/c.jpg", "d.gif"}},
        {"srcset: src and the widest",
         "<img srcset=\"s.jpg 480w, l.jpg 800w, m.jpg 640w\" src=\"m.jpg\">", {"m.jpg", "l.jpg"}},
        {"srcset: densest, commas inside an address",
         "<img srcset=\"/c/w_1,h_1/a.jpg, /c/w_2,h_2/a.jpg 2x\">", {"/c/w_2,h_2/a.jpg"}},
        {"srcset equal to src gives it once", "<img src=a.jpg srcset=\"a.jpg 1x\">", {"a.jpg"}},
        {"picture: widest source, sources without widths, then img",
         "<picture><source srcset=\"n.webp 400w, w.webp 1200w\" type=image/webp>"
         "<source media=\"(min-width: 9px)\" srcset=\"crop.jpg\">"
         "<source srcset=\"x.jpg 900w\"><img src=\"fallback.jpg\"></picture>",
         {"w.webp", "crop.jpg", "fallback.jpg"}},
        {"picture: a lazy source's data-srcset in place of its placeholder, once",
         "<picture><source srcset=\"/blank.gif\""
         " data-srcset=\"/a-400.jpg 400w, /a-800.jpg 800w\">"
         "<source data-srcset=\"/b-1600.webp 1600w\"><img src=\"/f.jpg\"></picture>",
         {"/b-1600.webp", "/f.jpg"}},
        {"lazy attributes replace a stand-in src",
         "<img src=\"data:image/gif;base64,R0lGOD\" data-src=\"/real.jpg\">"
         "<img src=\"/img/blank.gif\" data-original=\"/o.jpg\">"
         "<img src=\"/thumb.jpg\" data-lazy-src=\"/big.jpg\">"
         "<img data-srcset=\"/s1.jpg 1x, /s2.jpg 2x\" src=\"/img/spacer.gif\">"
         "<img src=\"/p.gif\" width=1 height=\"1\" data-src=\"/q.jpg\"><img src=/px.gif width=1>",
         {"/real.jpg", "/o.jpg", "/big.jpg", "/s2.jpg", "/q.jpg", "/px.gif"}},
        {"other data- attributes by their shape",
         "<div data-setbg=\"/bg/hero.JPG\" data-href=\"/page.html\" data-bg=\"url('/b.png')\" "
         "data-id=\"42\" data-thumb-srcset=\"/t1.png 1x, /t2.png 2x\"></div>",
         {"/bg/hero.JPG", "/b.png", "/t2.png"}},
        {"input, poster, SVG image",
         "<input type=IMAGE src=\"/go.gif\"><input type=text src=\"/no.gif\">"
         "<video poster=\"/poster.jpg\"><source src=\"/movie.mp4\"></video>"
         "<svg><image href=\"/a.svg\"/><image xlink:href=\"/b.svg\"/></svg>",
         {"/go.gif", "/poster.jpg", "/a.svg", "/b.svg"}},
        {"styles: attribute, block, linked sheets",
         "<head><link rel=\"Stylesheet\" href=\"/s.css\"><link rel=icon href=\"/f.ico\">"
         "<style>/* url(no.png) */ h1 { background: url( \"/h.png\" ) }"
         "@font-face { src: url(/f.woff2); } .x { cursor: url(/c.svg) }</style></head>"
         "<p style=\"background-image:url(/p.jpg); behavior: url(/x.htc)\">",
         {"sheet:/s.css", "/h.png", "/c.svg", "/p.jpg"}},
        {"scripts and comments hold no tags",
         "<script>var s = '<img src=\"/js.jpg\">';</script><!-- <img src=\"/c.jpg\"> -->"
         "<img src=\"/after.jpg\">",
         {"/after.jpg"}},
        {"bytes above 127 stay the page's, NUL is read as U+FFFD",
         "<img src=\"/\xE5\x9B\xBE/\xB1\xED.jpg\"><img src=\"/a\0b.jpg\">"s,
         {"/\xE5\x9B\xBE/\xB1\xED.jpg", "/a\xEF\xBF\xBD" "b.jpg"}},
        {"a charset hint changes nothing",
         "<meta charset=\"gbk\"><img src=\"/\xB1\xED.jpg\">", {"/\xB1\xED.jpg"}},
        {"broken markup", "<p><img src=a.jpg<img src=b.jpg><img src=\"c.jpg",
         {"a.jpg<img", "c.jpg"}},
        {"no pictures at all", "no pictures at all", {}},
        {"empty page", "", {}},
    };
    // Both functions must give identical results for every case, so neither can differ from the
    // other on any table entry.
    for (const auto& c : cases) {
        EXPECT_EQ(ValuesOf(c.page), c.references) << c.what;
        EXPECT_EQ(FindPageReferences(c.page).references,
                  FindMarkupReferences(c.page).references) << c.what;
    }
}

// Full-size pictures behind links come after the thumbnail they wrap; shared pictures where
// the page names them.
TEST(PageReferences, PicturesBehindLinksAndSharedPictures)
{
    // A link to a picture file gives a Linked reference after the first thumbnail it wraps, or
    // where it opens if it wraps none. Links to video, fragments, pages, a path ending in a slash,
    // or data: give nothing. A link's own style picture stands where the link opens, and its data-
    // picture follows its thumbnail. og:image and twitter:image in the listed forms become Linked
    // in page order. og:title, description and an og:image without content give nothing.
    const struct {
        const char* what;
        std::string page;
        std::vector<std::string> references;
    } cases[] = {
        {"after the thumbnail it wraps",
         "<a href=\"large/1.jpg\" class=box><div><img src=\"small/1.jpg\"></div></a>"
         "<A HREF=\"/Up.JPEG\"><IMG SRC=\"/t.jpg\"></A>",
         {"small/1.jpg", "linked:large/1.jpg", "/t.jpg", "linked:/Up.JPEG"}},
        {"where it opens when it wraps no picture, and not the next one's",
         "<a href=\"/full.PNG?v=2\">full</a><img src=next.jpg><a href='w.webp#x'>w</a>",
         {"linked:/full.PNG?v=2", "next.jpg", "linked:w.webp#x"}},
        {"links to anything else are no pictures",
         "<a href=\"https://vimeo.com/1\"><img src=v.jpg></a><a href=\"./clip.mp4\">c</a>"
         "<a href=\"#inline\">i</a><a href=\"page.html\">p</a><a href=\"/img.jpg/\">d</a>"
         "<a href=\"data:image/png;base64,iVBOR.png\">x</a><a>none</a>",
         {"v.jpg"}},
        {"the link's data- pictures beside it, its own style where it stands",
         "<a href=\"/photo/7\" data-full=\"/f/7.jpg\" data-caption=\"a b\" "
         "style=\"background:url(bg.png)\"><img src=\"/t/7.jpg\"></a>",
         {"bg.png", "/t/7.jpg", "/f/7.jpg"}},
        {"only the first thumbnail, also inside a picture element",
         "<a href=z.jpg><img src=t1.jpg><img src=t2.jpg></a>"
         "<a href=big.jpg><picture><source srcset=\"s.webp 600w\"><img src=f.jpg></picture></a>",
         {"t1.jpg", "linked:z.jpg", "t2.jpg", "s.webp", "f.jpg", "linked:big.jpg"}},
        {"og:image and twitter:image",
         "<head><meta property=\"og:image\" content=\"/og.jpg\">"
         "<meta property=OG:IMAGE:SECURE_URL content=\"https://h/s.jpg\">"
         "<meta property=og:image:url content=/u.png><meta name=twitter:image:src content=/ts>"
         "<meta name=\"twitter:image\" content=\" /tw \"><meta name=description content=/d.jpg>"
         "<meta property=\"og:title\" content=\"t.jpg\"><meta property=og:image></head>",
         {"linked:/og.jpg", "linked:https://h/s.jpg", "linked:/u.png", "linked:/ts",
          "linked:/tw"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValuesOf(c.page), c.references) << c.what;
        EXPECT_EQ(FindPageReferences(c.page).references,
                  FindMarkupReferences(c.page).references) << c.what;
    }
}

// Values that are no picture addresses are never taken for one; beside each, the real
// picture the same attribute or element can hold.
TEST(PageReferences, NothingThatIsNoPictureIsTaken)
{
    // Data- attributes count only when the value has an address's shape. Words with spaces,
    // fragments, javascript: values, and id- or key-named attributes are refused even when they
    // hold a file name. JSON in data-src or data-options gives the picture addresses inside it,
    // with escaped slashes undone, and replaces src only when it holds one. A preload link for an
    // image gives its href and its largest imagesrcset candidate, and url(none) is skipped.
    const struct {
        const char* what;
        std::string page;
        std::vector<std::string> references;
    } cases[] = {
        {"a picture id is no address",
         "<figure data-image-id=\"1*2KPmF3Qx9w_8H0yJ.jpeg\" data-width=\"1400\">"
         "<img src=\"https://miro.example/max/700/1*2KPmF3Qx9w_8H0yJ.jpeg\"></figure>"
         "<div data-id=\"cover.jpg\" data-photo-key=\"a/b.jpg\"></div>",
         {"https://miro.example/max/700/1*2KPmF3Qx9w_8H0yJ.jpeg"}},
        {"counter-case: a data- address of the same shape with a path",
         "<div data-image=\"/max/1400/1*2KPmF3Qx9w_8H0yJ.jpeg\" data-thumb=\"t.jpg\"></div>",
         {"/max/1400/1*2KPmF3Qx9w_8H0yJ.jpeg", "t.jpg"}},
        {"JSON in data-src is no address; its pictures are, in place of src",
         "<img src=\"/ph.gif\" data-src='{\"default\":\"//img.example/a.jpg\","
         "\"2x\":\"\\/\\/img.example\\/a@2x.jpg\",\"alt\":\"a.jpg b\"}'>"
         "<div data-options='{\"url\":\"/api/next.json\",\"bg\":\"/bg.png\"}'></div>",
         {"//img.example/a.jpg", "//img.example/a@2x.jpg", "/bg.png"}},
        {"JSON without a picture leaves src alone",
         "<img src=\"/loading.gif\" data-src='{\"lazy\":true}'>"
         "<img src=\"/gray-cat.jpg\" data-src=\"lazy\">",
         {"/loading.gif", "/gray-cat.jpg"}},
        {"counter-case: a lazy address replaces the placeholder",
         "<img src=\"/loading.gif\" data-src=\"/pic?id=7\">"
         "<img src=\"/grey.png\" data-srcset=\"/a-1.jpg 1x, /a-2.jpg 2x\">",
         {"/pic?id=7", "/a-2.jpg"}},
        {"a src nothing replaces is a real picture, whatever its name",
         "<img src=\"/photos/pixel-art-loader.png\"><img src=\"/blank-canvas.jpg\" data-id=7>",
         {"/photos/pixel-art-loader.png", "/blank-canvas.jpg"}},
        {"words, numbers and fragments in data- attributes",
         "<div data-type=\"image.jpg gallery\" data-next=\"#slide2.jpg\" data-n=\"3.png\">"
         "<span data-icon=\"javascript:a.png\" data-full=\"full/3.png\"></span></div>",
         {"3.png", "full/3.png"}},
        {"preloaded pictures: href and the largest imagesrcset candidate",
         "<head><link rel=preload as=image href=\"/hero-800.jpg\""
         " imagesrcset=\"/hero-800.jpg 800w, /hero-1600.jpg 1600w\">"
         "<link rel=\"preload\" as=\"font\" href=\"/f.woff2\">"
         "<link rel=preload as=IMAGE imagesrcset=\"/only.avif 1x\"></head>",
         {"/hero-800.jpg", "/hero-1600.jpg", "/only.avif"}},
        {"url(none) in a style attribute",
         "<div style=\"background-image:url(none)\"></div>"
         "<div style=\"background:url(/AA1Q4vJ.img?h=16&amp;f=png)\"></div>",
         {"/AA1Q4vJ.img?h=16&f=png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ValuesOf(c.page), c.references);
        EXPECT_EQ(FindPageReferences(c.page).references, FindMarkupReferences(c.page).references);
    }
}

// A wiki's thumbnail links to the page about its file, whose address ends in ".jpg" too: that
// is no picture; a link to the file itself is.
TEST(PageReferences, FileDescriptionPagesAreNoPictures)
{
    // A wiki file description link is recognised by its address or by the wiki's classes, and then
    // gives no Linked reference. Both plain and percent-encoded addresses are recognised,
    // including a title query. class=image on a link to a plain picture path does not stop that
    // link from counting, and Fileserver.jpg, with no colon, stays a picture.
    const struct {
        const char* what;
        std::string page;
        std::vector<std::string> references;
    } cases[] = {
        {"by the address, in several languages and forms",
         "<a href=\"/wiki/File:Tower.jpg\"><img src=\"/t/220px-Tower.jpg\"></a>"
         "<a href=\"https://de.example/wiki/Datei:Br%C3%BCcke.JPG\">b</a>"
         "<a href=\"/wiki/Image:Old.png\">o</a>"
         "<a href=\"/w/index.php?title=File:Idx.gif&amp;oldid=3\">i</a>"
         "<a href=\"/wiki/%D0%A4%D0%B0%D0%B9%D0%BB:R.jpg\">r</a>",
         {"/t/220px-Tower.jpg"}},
        {"by the wiki's classes",
         "<a class=\"mw-file-description\" href=\"/x/Q.jpg\"><img src=\"/t/q.jpg\"></a>"
         "<a class=\"image\" href=\"/wiki/Ficheiro_local:P.png\"><img src=\"/t/p.png\"></a>",
         {"/t/q.jpg", "/t/p.png"}},
        {"counter-case: the file itself, and an image-classed link to a picture",
         "<a href=\"//upload.example/wikipedia/commons/a/ab/Tower.jpg\" class=\"internal\">"
         "Original file</a><a class=\"image\" href=\"/full/1.jpg\"><img src=\"/t/1.jpg\"></a>"
         "<a href=\"/wiki/Fileserver.jpg\">f</a>",
         {"linked://upload.example/wikipedia/commons/a/ab/Tower.jpg", "/t/1.jpg",
          "linked:/full/1.jpg", "linked:/wiki/Fileserver.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ValuesOf(c.page), c.references);
        EXPECT_EQ(FindPageReferences(c.page).references, FindMarkupReferences(c.page).references);
    }
}

// A thumbnail wrapped in a link to a page carries that page, where its full-size picture may
// be; a link that holds its own picture, or leads nowhere else, gives none.
TEST(PageReferences, ThumbnailsCarryThePageBehindThem)
{
    // Shows each reference with the page behind it after an arrow, when it has one.
    const auto behind = [](const std::string& page) {
        std::vector<std::string> values;
        for (const TPageReference& reference : FindPageReferences(page).references)
            values.push_back(reference.pageBehind.empty()
                                 ? reference.value
                                 : reference.value + " <- " + reference.pageBehind);
        return values;
    };
    // pageBehind is set only from a link that may lead to a page. The first thumbnail inside it,
    // and that thumbnail's srcset and picture sources, carry the page even through other markup.
    // Fragments, javascript:, mailto:, picture files, films, documents, and links with their own
    // data- picture give none. A wiki file description link, refused as a picture, still serves as
    // a page behind.
    const struct {
        const char* what;
        std::string page;
        std::vector<std::string> references;
    } cases[] = {
        {"a wiki's thumbnail, its srcset sizes too",
         "<figure typeof=\"mw:File/Thumb\"><a href=\"/wiki/File:Tower.jpg\" "
         "class=\"mw-file-description\"><img src=\"//up.example/thumb/a/ab/Tower.jpg/"
         "220px-Tower.jpg\" srcset=\"//up.example/thumb/a/ab/Tower.jpg/440px-Tower.jpg 2x\" "
         "width=220 height=165></a><figcaption>The tower</figcaption></figure>",
         {"//up.example/thumb/a/ab/Tower.jpg/220px-Tower.jpg <- /wiki/File:Tower.jpg",
          "//up.example/thumb/a/ab/Tower.jpg/440px-Tower.jpg <- /wiki/File:Tower.jpg"}},
        {"a gallery's photo page, through other markup, and only the first thumbnail",
         "<a href=\"/photos/7\"><div class=frame><img src=/t/7.jpg></div><img src=/t/7b.jpg>"
         "</a><img src=/after.jpg>",
         {"/t/7.jpg <- /photos/7", "/t/7b.jpg", "/after.jpg"}},
        {"a picture element's sources",
         "<a href=p/3><picture><source srcset=\"/s/3.webp 600w\"><img src=/t/3.jpg></picture></a>",
         {"/s/3.webp <- p/3", "/t/3.jpg <- p/3"}},
        {"no page: a fragment, a script, mail, a picture link, a link with its own picture",
         "<a href=\"#top\"><img src=/a.jpg></a><a href=\"javascript:open()\"><img src=/b.jpg></a>"
         "<a href=\"mailto:x@h\"><img src=/c.jpg></a><a href=\"/big/d.jpg\"><img src=/d.jpg></a>"
         "<a href=\"/photo/e\" data-full=\"/full/e.jpg\"><img src=/e.jpg></a>",
         {"/a.jpg", "/b.jpg", "/c.jpg", "/d.jpg", "linked:/big/d.jpg", "/e.jpg", "/full/e.jpg"}},
        {"no page: a film, a document",
         "<a href=\"./clip.mp4\"><img src=/f.jpg></a><a href=/m.pdf><img src=/m.jpg></a>"
         "<a href=\"/wiki/Datei:Br.png\"><img src=/t/br.png></a>",
         {"/f.jpg", "/m.jpg", "/t/br.png <- /wiki/Datei:Br.png"}},
        {"a link that wraps no picture gives none to the next",
         "<a href=/photos/8>eight</a><img src=/t/8.jpg>", {"/t/8.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> shown = behind(c.page);
        const std::vector<TPageReference> found = FindPageReferences(c.page).references;
        // found comes from the same call as shown, so their indexes line up. Linked kinds are
        // prefixed here because the lambda shows only values.
        for (size_t i = 0; i < found.size(); ++i)
            if (found[i].kind == TReferenceKind::Linked)
                shown[i] = "linked:" + shown[i];
        EXPECT_EQ(shown, c.references);
        EXPECT_EQ(found, FindMarkupReferences(c.page).references);
    }
}

// A thumbnail wrapped in a link to a picture carries that picture, its larger version; the
// link's own reference is marked as a link, og:image is not.
TEST(PageReferences, ThumbnailsCarryThePictureTheirLinkLeadsTo)
{
    // link marks a reference taken from an anchor's own href. linkedPicture is the picture the
    // wrapping link leads to, and is empty otherwise.
    const auto linked = [](const std::string& page) {
        std::vector<std::string> values;
        for (const TPageReference& reference : FindPageReferences(page).references) {
            std::string value = reference.link ? "link:" + reference.value : reference.value;
            if (!reference.linkedPicture.empty())
                value += " -> " + reference.linkedPicture;
            values.push_back(value);
        }
        return values;
    };
    // Only the first thumbnail, with its srcset candidates and picture sources, carries the link's
    // picture, and the link's own reference follows them. A link wrapping nothing is still marked
    // link but lends nothing. A page link lends nothing, and og:image is neither marked nor
    // lending.
    const struct {
        const char* what;
        std::string page;
        std::vector<std::string> references;
    } cases[] = {
        {"a lightbox gallery",
         "<a href=\"images/image-1.jpg\" data-lightbox=\"set\"><img src=\"images/thumb-1.jpg\">"
         "</a><a href=images/image-2.jpg><img class=x src=images/thumb-2.jpg></a>",
         {"images/thumb-1.jpg -> images/image-1.jpg", "link:images/image-1.jpg",
          "images/thumb-2.jpg -> images/image-2.jpg", "link:images/image-2.jpg"}},
        {"the thumbnail's srcset sizes and its picture's sources too, only the first thumbnail",
         "<a href=/big/3.jpg><picture><source srcset=\"/s/3.webp 600w\"><img src=/t/3.jpg "
         "srcset=\"/t/3-2x.jpg 2x\"></picture><img src=/t/3b.jpg></a>",
         {"/s/3.webp -> /big/3.jpg", "/t/3.jpg -> /big/3.jpg", "/t/3-2x.jpg -> /big/3.jpg",
          "link:/big/3.jpg", "/t/3b.jpg"}},
        {"a link that wraps none, a page link, og:image",
         "<meta property=og:image content=/og.jpg><a href=/photo.jpg>photo</a>"
         "<a href=/photos/7><img src=/t/7.jpg></a><img src=/after.jpg>",
         {"/og.jpg", "link:/photo.jpg", "/t/7.jpg", "/after.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(linked(c.page), c.references);
        EXPECT_EQ(FindPageReferences(c.page).references, FindMarkupReferences(c.page).references);
    }
}

// Dropping inert text and tags before the parse changes nothing the parser finds.
TEST(PageReferences, InertMarkupHoldsNoReference)
{
    // Each page places angle brackets or tag-like text inside text, comments, scripts, styles,
    // textarea, title or attribute values. Others leave links open across paragraphs, lists and
    // table cells, which tests which thumbnail a link still wraps.
    const std::string tricky[] = {
        "<p>a > b < c</p><img src=x.jpg>",
        "<!-- x > y <img src=hidden.jpg> --><img src=shown.jpg>",
        "<style>a > b {} /* > */ c { background: url(s.png) } d > e { }</style>",
        "<script>if (a > b) s = '<img src=\"js.jpg\">';</script><img src=after.jpg>",
        "<textarea> > <img src=t.jpg> </textarea><title>> x <</title>",
        "<div title=\"1 > 2\" style=\"background:url(d.png)\">text</div>",
        "<!-- <p class=x --><img src=c1.jpg> <!-- <b>--><img src=c2.jpg>",
        "<p title='a--b'><img src=dash.jpg><td background=td.jpg><a data-bg=a.png href=x>",
        "<script>x = '<a href=\"y\">'; y = '</p>';</script><img src=s.jpg>",
        "<style>p</style><div\nclass=\"x\"\n>t</div><span class=a/b>u</span><img src=z.jpg>",
        "<img alt=\"<b class='x'>bold</b>\" src=alt.jpg><p class=\"a<b\">",
        "<picture><div><source srcset=\"p.jpg 9w\"></div><img src=pi.jpg></picture>",
        "<a href=x.html><a href=\"b.jpg\"><p></a><img src=after.jpg><a href=c.gif>",
        "<a href=b.jpg title='<p>'><img src=t.jpg></A><a href=d.jpg>d</a >",
        "<a href=b.jpg><p>t</p><div><ul><li><img src=t.jpg></ul></div></a><img src=u.jpg>",
        "<a href=b.jpg>b<a href=p.html><img src=t.jpg></a></a><a href=q.html>q</a>",
        "<table><tr><td><a href=b.jpg>b</td><td><img src=t.jpg></table><a>x</a><img src=v.jpg>",
        "<table><td><a data-full=f.jpg href=/p>x</td><td><img src=t.jpg></table>",
        "<table><td><a href='x.jp&#103;'>x</td><td><img src=t.jpg></table>",
        "<table><td><a href=x.jpg?a=1&amp;b=2 data-bg=\"url(b.png)\">x</td><img src=t.jpg>",
        "<table><td><a href=/p>x</td><td><img src=t.jpg></table><a href=/q>y</a><img src=u.jpg>",
        "<a href=/p data-x=1><span>x</span></a><p><img src=t.jpg><a href=/q><b><img src=u.jpg>",
        "<A HREF=/p><P><IMG SRC=t.jpg></A><a href=/r><!-- </a> --><img src=v.jpg></a>",
    };
    // The two functions must agree exactly, and the page is printed on failure.
    for (const std::string& page : tricky)
        EXPECT_EQ(FindPageReferences(page).references, FindMarkupReferences(page).references)
            << page;
    const char* folder = std::getenv("IMGARNER_FIXTURES");
    // The environment variable, when set, replaces the source fixtures. With no pages folder the
    // corpus check ends quietly instead of failing.
    const std::string pages = (folder ? std::string(folder) : FixturesInSource()) + "/pages";
    if (!std::filesystem::is_directory(pages))
        return;
    int read = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pages)) {
        // The walk enters subfolders but reads only .html files, in binary so bytes above 127
        // reach the parser as they are.
        if (entry.path().extension() != ".html")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string page{std::istreambuf_iterator<char>(file), {}};
        EXPECT_EQ(FindPageReferences(page).references, FindMarkupReferences(page).references)
            << entry.path();
        ++read;
    }
    // A pages folder that exists must yield at least four pages, so a near-empty corpus does not
    // pass unnoticed.
    EXPECT_GT(read, 3);
}

TEST(PageReferences, FirstBaseHrefCounts)
{
    // Only the first base with an href counts, trimmed of blanks, and the later /y/ is ignored. A
    // page whose only base has no href gives an empty baseHref.
    EXPECT_EQ(FindPageReferences("<base href=\" /x/ \"><base href=/y/><img src=a.jpg>").baseHref,
              "/x/");
    EXPECT_EQ(FindPageReferences("<base target=_blank><img src=a.jpg>").baseHref, "");
}

}  // namespace
