// The elements of a page as the parser hands them over, whatever the bytes and the page's size.
#include "engine/page/HtmlSaxDriver.h"
#include "engine/page/HtmlParserText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Each element it takes as one line, a run of text as one "text:" line.
class TRecordingReader final : public IHtmlElementReader {
public:
    // One entry for each start tag, each end tag asked for and each run of text. Consecutive Text
    // calls merge, so text the parser delivers in pieces still reads as one line.
    std::vector<std::string> lines;

    bool WantsStart(const unsigned char* name, const unsigned char**) override
    {
        // The parser's implied elements, and one the test turns away.
        for (const char* unwanted : {"html", "head", "body", "skip"})
            if (std::strcmp(reinterpret_cast<const char*>(name), unwanted) == 0)
                return false;
        return true;
    }
    bool WantsEnd(const unsigned char* name) override
    {
        // Only p asks for its end, so the div case must show no closing line.
        return std::strcmp(reinterpret_cast<const char*>(name), "p") == 0;
    }
    void StartElement(const std::string& name, const std::vector<TAttribute>& attributes) override
    {
        std::string line = "<" + name;
        for (const TAttribute& attribute : attributes)
            line += " " + attribute.name + "=" + attribute.value;
        lines.push_back(line + ">");
    }
    void EndElement(const std::string& name) override { lines.push_back("</" + name + ">"); }
    void Text(const unsigned char* text, int length) override
    {
        // The parser hands over a byte pointer with an int length, which is widened before the
        // bytes are copied.
        const std::string bytes = PageBytes(text, static_cast<size_t>(length));
        if (!lines.empty() && lines.back().compare(0, 5, "text:") == 0)
            lines.back() += bytes;
        else
            lines.push_back("text:" + bytes);
    }
};

std::vector<std::string> LinesOf(const std::string& page)
{
    TRecordingReader reader;
    ReadHtmlElements(page, reader);
    return reader.lines;
}

TEST(HtmlSaxDriver, HandsOverElementsAsThePageWritesThem)
{
    // Names come out lower-cased and values keep their raw bytes. Character references are decoded
    // to UTF-8, style text is handed over as written, and a > inside a quoted value does not end
    // the tag; the unclosed p still gets its end. The s suffix on the NUL case keeps the embedded
    // NUL, which a plain literal would end at.
    const struct {
        const char* name;
        std::string page;
        std::vector<std::string> lines;
    } cases[] = {
        {"names in small letters", "<IMG SRC=\"A.jpg\" Data-X='1'>", {"<img src=A.jpg data-x=1>"}},
        {"an element turned away", "<skip src=a.jpg><img src=b.jpg>", {"<img src=b.jpg>"}},
        {"only the ends asked for", "<p>x</p><div>y</div>", {"<p>", "text:x", "</p>", "<div>",
                                                              "text:y"}},
        {"a value's bytes as they stood", "<img alt=\"\xB1\xED \xE5\x9B\xBE\">",
         {"<img alt=\xB1\xED \xE5\x9B\xBE>"}},
        {"a character reference beyond Latin-1", "<img alt=\"&#x4E2D;&amp;\">",
         {"<img alt=\xE4\xB8\xAD&>"}},
        {"a NUL read as a browser reads it", "<img src=\"a\0b.jpg\"><img src=c.jpg>"s,
         {"<img src=a\xEF\xBF\xBD" "b.jpg>", "<img src=c.jpg>"}},
        {"a style block's text", "<style>a{b:url(x.png)}</style>",
         {"<style>", "text:a{b:url(x.png)}"}},
        {"a tag over two lines, \">\" in a value", "<img src=a.jpg\n alt=\"x>y\"><p>z",
         {"<img src=a.jpg alt=x>y>", "<p>", "text:z", "</p>"}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinesOf(c.page), c.lines);
    }
}

// The page is fed to the parser in slices of 1 MiB: an element that lies across the end of
// one is still read whole, wherever it falls.
TEST(HtmlSaxDriver, AnElementAcrossTheFeedsSlicesIsReadWhole)
{
    // Every size is chosen so that exactly before bytes of the element fall in the first slice.
    constexpr size_t kSlice = 1 << 20;
    const std::string element = "<img src=\"across.jpg\" alt=\"a\">";
    for (const size_t before : {size_t(1), size_t(5), element.size() - 1, size_t(0)}) {
        SCOPED_TRACE("the slice ends " + std::to_string(before) + " bytes into the element");
        // The comment's 4 + 3 delimiter bytes plus kSlice - before - 7 dashes fill the slice up to
        // before bytes short of its end. For before 5 the slice ends just after "<img ", and for 0
        // the element starts the second slice.
        const std::string filler = "<!--" + std::string(kSlice - before - 7, '-') + "-->";
        ASSERT_EQ(filler.size() + before, kSlice);
        // The text after <p> is one whole slice long, so the page spans three feeds, and the p,
        // left open, must still be ended.
        const std::string page = filler + element + "<p>" + std::string(kSlice, 'x');
        const std::vector<std::string> lines = LinesOf(page);
        // The output is shortened to 300 characters because the text line is over a megabyte long.
        ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines).substr(0, 300);
        EXPECT_EQ(lines[0], "<img src=across.jpg alt=a>");
        // The merged line is "text:" plus every x, which shows that no piece of the run was lost
        // between feeds.
        EXPECT_EQ(lines[2].size(), 5 + kSlice);
        EXPECT_EQ(lines[3], "</p>");
    }
}

}  // namespace
