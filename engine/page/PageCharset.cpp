#include "engine/page/PageCharset.h"

#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"
#include "platform/TextCodec.h"

#include <initializer_list>

namespace {

// A page names its charset in its head; a page without a head names it this early or never.
constexpr size_t kHeadScanBytes = 64 * 1024;

bool IsLabelByte(char c)
{
    return IsAsciiLower(c) || IsAsciiDigit(c) || c == '-' || c == '_' ||
           c == '.' || c == ':';
}

// The labels browsers read as one charset, by the name iconv gives that charset.
std::string CharsetOfLabel(const std::string& label)
{
    static const struct {
        const char* name;
        std::initializer_list<const char*> labels;
    } kCharsets[] = {
        // A page that can name its charset in ASCII is not UTF-16, whatever it says.
        {"UTF-8", {"utf-8", "utf8", "unicode-1-1-utf-8", "utf-16", "utf-16le", "utf-16be"}},
        {"GB18030", {"gbk", "gb2312", "gb18030", "x-gbk", "gb_2312-80", "csgb2312", "chinese",
                     "iso-ir-58", "csiso58gb231280"}},
        {"BIG5-HKSCS", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
        {"WINDOWS-1252", {"iso-8859-1", "latin1", "l1", "us-ascii", "ascii", "windows-1252",
                          "cp1252"}},
    };
    for (const auto& charset : kCharsets)
        for (const char* known : charset.labels)
            if (label == known)
                return charset.name;
    return UpperAscii(label);
}

// The charset label of the first <meta> in head (folded to lower case) that names one.
std::string MetaCharsetLabel(const std::string& head)
{
    for (size_t tag = head.find("<meta"); tag != std::string::npos;
         tag = head.find("<meta", tag + 5)) {
        const size_t tagEnd = head.find('>', tag);
        const std::string attributes = head.substr(tag, tagEnd - tag);
        size_t at = attributes.find("charset=");
        if (at == std::string::npos)
            continue;
        at += 8;
        while (at < attributes.size() && (attributes[at] == '"' || attributes[at] == '\'' ||
                                          attributes[at] == ' '))
            ++at;
        size_t end = at;
        while (end < attributes.size() && IsLabelByte(attributes[end]))
            ++end;
        if (end > at)
            return attributes.substr(at, end - at);
    }
    return std::string();
}

}  // namespace

std::string PageCharset(const std::string& page)
{
    if (StartsWith(page, "\xEF\xBB\xBF"))
        return "UTF-8";
    if (StartsWith(page, "\xFF\xFE"))
        return "UTF-16LE";
    if (StartsWith(page, "\xFE\xFF"))
        return "UTF-16BE";
    std::string head = LowerAscii(page.substr(0, kHeadScanBytes));
    const size_t body = head.find("<body");
    if (body != std::string::npos)
        head.erase(body);
    const std::string label = MetaCharsetLabel(head);
    return label.empty() ? std::string() : CharsetOfLabel(label);
}

std::string PageTextAsUtf8(const std::string& text, const std::string& charset)
{
    if (charset.empty())
        return text;
    const auto decoded = DecodeToUtf8(text, charset);
    return decoded ? *decoded : text;
}

std::vector<std::string> LiteralInPage(const std::string& utf8, const std::string& charset)
{
    std::vector<std::string> forms;
    for (const std::string& name :
         charset.empty() ? std::vector<std::string>{"UTF-8", "GB18030"} : std::vector{charset})
        if (const auto encoded = EncodeFromUtf8(utf8, name))
            forms.push_back(*encoded);
    return forms;
}
