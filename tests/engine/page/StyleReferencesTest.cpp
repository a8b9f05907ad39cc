/*
 * Checks StylePictureReferences, which lists in source order the picture references of a style
 * sheet or style attribute, and ScanStyle, which keeps @import targets apart from pictures.
 * Comments, strings outside url() and image-set(), @font-face blocks and functions that merely end
 * in url are skipped. Values come back as written, neither decoded nor resolved, for the resolver
 * to judge. Whether a url() counts depends on the property holding it and, outside picture
 * properties, on its extension.
 */
#include "engine/page/StyleReferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(StyleReferences, PictureUrlsOfAStyleSheet)
{
    // Quotes and surrounding blanks are stripped but the text inside is kept as written: "URL(
    // 'b.JPG' )" gives b.JPG, and "c d.gif" keeps its space.
    const struct {
        const char* what;
        std::string css;
        std::vector<std::string> references;
    } cases[] = {
        {"quoting styles and blanks",
         "a{background:url(a.png)} b{background:URL( 'b.JPG' )} c{background:url(\"c d.gif\")}",
         {"a.png", "b.JPG", "c d.gif"}},
        {"no extension counts, other extensions do not",
         ".x{background:url(/thumb?id=3)} .y{behavior:url(x.htc)} .z{cursor:url(c.cur)}"
         " @import url(more.css);",
         {"/thumb?id=3", "c.cur"}},
        {"fonts left out, pictures after them kept",
         "@font-face{font-family:F;src:url(f.woff2) format('woff2'),url(f.svg#F)}"
         "@FONT-FACE{src:url(/fonts/g)} .h{background:url(h.webp)}",
         {"h.webp"}},
        {"comments and strings hold no url()",
         "/* url(no1.png) */ .a:after{content:\"url(no2.png)\"} .b{background:url(yes.png)}",
         {"yes.png"}},
        {"a function ending in url is another function",
         ".a{background:myurl(no.png)} .b{mask:url(#clip)}", {}},
        {"data: kept for the resolver to refuse",
         ".a{background:url(data:image/png;base64,iVBOR)}",
         {"data:image/png;base64,iVBOR"}},
        {"several pictures in one declaration",
         ".a{background-image:url(1.png),url(2.png);border-image:url(3.svg) 30}",
         {"1.png", "2.png", "3.svg"}},
        {"control bytes stay for the resolver to encode", ".a{background:url(\"a\x01" "b.png\")}",
         {"a\x01" "b.png"}},
        {"a line break spoils a string",
         ".a{background:url('x\ny.png')} .b{background:url(b.png)}", {"b.png"}},
        {"unterminated pieces end quietly", ".a{background:url(\"open.png", {"open.png"}},
        {"unterminated comment", "/* url(a.png)", {}},
        {"unterminated font-face", "@font-face{src:url(a.png)", {}},
        {"image-set strings and urls, with and without the prefix",
         ".a{background-image:image-set(\"a.png\" 1x, 'a-2x.png' 2x)}"
         ".b{background:-webkit-image-set(url(b.png) 1x,\"b@2x.avif\" 2x)}",
         {"a.png", "a-2x.png", "b.png", "b@2x.avif"}},
        {"image-set's type() string and strings outside it are no pictures",
         ".a{background:image-set(\"a.avif\" type(\"image/avif\"), \"a.jpg\" type('x.png'))}"
         ".b:after{content:\"b.png\"} .c{background:myimage-set(\"no.png\")}",
         {"a.avif", "a.jpg"}},
        {"an unclosed image-set ends with its declaration",
         ".a{background:image-set(\"a.png\" 1x;} .b:after{content:\"b.png\"}", {"a.png"}},
        {"empty", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StylePictureReferences(c.css), c.references) << c.what;
}

// A picture property's url() is a picture whatever its address looks like; keywords and
// fragments are no addresses in any property; elsewhere the extension still decides.
TEST(StyleReferences, PicturePropertiesAndValuesThatNameNothing)
{
    // In background, list-style, border-image-source, content and -webkit-border-image, property
    // names read caselessly, any address counts. In cursor, filter, mask-image and behavior a
    // picture extension is still needed, so "/m.img" is dropped while "/f.svg#blur" is kept.
    const struct {
        const char* what;
        std::string css;
        std::vector<std::string> references;
    } cases[] = {
        {"a picture server's own extension in picture properties",
         ".a{background-image:url(//img-s.example/tenant/AA1Q4vJ.img?h=16&f=png)}"
         ".b{BACKGROUND:#fff url(/p/x.aspx?id=3) no-repeat}.c{list-style:url(/dot.img)}"
         ".d{border-image-source:url(/frame.data)}.e:before{content:url(/ic.php?i=2)}"
         ".f{-webkit-border-image:url(/w.cgi) 30}",
         {"//img-s.example/tenant/AA1Q4vJ.img?h=16&f=png", "/p/x.aspx?id=3", "/dot.img",
          "/frame.data", "/ic.php?i=2", "/w.cgi"}},
        {"other properties still go by the extension",
         ".a{behavior:url(/x.htc)} .b{cursor:url(/c.cur),auto} .c{mask-image:url(/m.img)}"
         " .d{filter:url(/f.svg#blur)}",
         {"/c.cur", "/f.svg#blur"}},
        {"a selector's colon is no property",
         "a:hover{color:red} a:hover .x, p:first-child{background:url(/h.img)}",
         {"/h.img"}},
        {"keywords, empty values and fragments name nothing",
         ".a{background-image:url(none)} .b{background:url( 'none' )} .c{list-style:url()}"
         ".d{background:url(inherit)} .e{background-image:url(INITIAL)} .f{fill:url(#grad)}"
         ".g{background:url(#sprite)} .h{content:url(\"\")}",
         {}},
        {"the real picture beside them",
         ".a{background:url(none), url(/real.jpg)} .b{background:url(/real2.img)}",
         {"/real.jpg", "/real2.img"}},
        {"image-set in a picture property",
         ".a{background-image:image-set(\"/s.img?f=webp\" 1x, \"none\" 2x)}", {"/s.img?f=webp"}},
        {"declarations of a style attribute",
         "background-image:url(/b.img); behavior: url(/x.htc)", {"/b.img"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StylePictureReferences(c.css), c.references);
    }
}

TEST(StyleReferences, ImportsOfAStyleSheet)
{
    const struct {
        const char* what;
        std::string css;
        std::vector<std::string> imports;
    } cases[] = {
        {"every form", "@import url(a.css); @IMPORT 'b.css' screen; @import url( \"c.css\" );"
                       "@import \"d.css\" layer(x) supports(display:grid);",
         {"a.css", "b.css", "c.css", "d.css"}},
        {"no import in comments, strings or other at-rules",
         "/* @import 'no1.css'; */ .a:after{content:\"@import 'no2.css'\"} @importance x;", {}},
        {"an import is no picture", "@import url(/img/sheet);", {"/img/sheet"}},
        {"unterminated", "@import url(\"open.css", {"open.css"}},
    };
    for (const auto& c : cases) {
        // ScanStyle puts import targets in imports and never in pictures, even without an
        // extension; these sheets hold nothing else, so pictures must stay empty.
        const TStyleReferences found = ScanStyle(c.css);
        EXPECT_EQ(found.imports, c.imports) << c.what;
        EXPECT_TRUE(found.pictures.empty()) << c.what;
    }
}

// A hostile sheet costs one pass: a million unclosed pieces end without trouble.
TEST(StyleReferences, LargeHostileSheetIsReadInOnePass)
{
    std::string css;
    for (int i = 0; i < 200000; ++i)
        css += "url(a" + std::to_string(i) + ".png)/*\"'@font-face{";
    const std::vector<std::string> references = StylePictureReferences(css);
    ASSERT_FALSE(references.empty());
    EXPECT_EQ(references.front(), "a0.png");
}

}  // namespace
