#include "engine/page/HtmlSaxDriver.h"

#include "engine/page/HtmlParserText.h"
#include "platform/AsciiText.h"

// libxml2's HTML parser reads the page: Debian keeps it patched, it takes the broken markup
// of real pages as browsers do (tags split over lines, ">" in attribute values, unclosed
// elements), and it streams bytes: fed as Latin-1 with the page's own charset hint ignored,
// every byte comes back as it stood, without a guess at the page's encoding.
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

IHtmlElementReader& ReaderOf(void* context)
{
    auto* parser = static_cast<htmlParserCtxtPtr>(context);
    return *static_cast<IHtmlElementReader*>(parser->_private);
}

void OnStartElement(void* context, const xmlChar* name, const xmlChar** attributes)
{
    IHtmlElementReader& reader = ReaderOf(context);
    if (!reader.WantsStart(name, attributes))
        return;
    std::vector<TAttribute> list;
    for (const xmlChar** at = attributes; at && at[0]; at += 2)
        list.push_back({LowerAscii(PageBytes(at[0])), PageBytes(at[1])});
    reader.StartElement(LowerAscii(PageBytes(name)), list);
}

void OnEndElement(void* context, const xmlChar* name)
{
    IHtmlElementReader& reader = ReaderOf(context);
    if (reader.WantsEnd(name))
        reader.EndElement(LowerAscii(PageBytes(name)));
}

void OnText(void* context, const xmlChar* text, int length)
{
    ReaderOf(context).Text(text, length);
}

void Quiet(void*, const char*, ...) {}

struct TParserFree {
    void operator()(htmlParserCtxtPtr parser) const { htmlFreeParserCtxt(parser); }
};

// Fed in slices so that a length always fits libxml2's int.
constexpr size_t kSliceBytes = 1 << 20;

}  // namespace

void ReadHtmlElements(std::string_view page, IHtmlElementReader& reader)
{
    InitHtmlParserOnce();
    // libxml2 ends a value at a NUL byte; a browser reads U+FFFD there, so this does too.
    std::string withoutNul;
    if (page.find('\0') != std::string_view::npos) {
        withoutNul.reserve(page.size());
        for (const char c : page)
            withoutNul += c == '\0' ? std::string_view("\xEF\xBF\xBD") : std::string_view(&c, 1);
        page = withoutNul;
    }
    htmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.startElement = OnStartElement;
    handler.endElement = OnEndElement;
    handler.characters = OnText;
    handler.cdataBlock = OnText;
    handler.warning = Quiet;
    handler.error = Quiet;
    handler.fatalError = Quiet;

    const std::unique_ptr<htmlParserCtxt, TParserFree> parser(htmlCreatePushParserCtxt(
        &handler, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_8859_1));
    if (!parser)
        throw std::bad_alloc();
    parser->_private = &reader;
    htmlCtxtUseOptions(parser.get(), HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET
                                         | HTML_PARSE_RECOVER | HTML_PARSE_IGNORE_ENC
                                         | HTML_PARSE_NODEFDTD);
    size_t at = 0;
    do {
        const size_t slice = std::min(kSliceBytes, page.size() - at);
        const bool last = at + slice == page.size();
        htmlParseChunk(parser.get(), page.data() + at, static_cast<int>(slice), last ? 1 : 0);
        at += slice;
    } while (at < page.size());
}
