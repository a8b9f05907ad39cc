/*
 * Parses one page with libxml2's forgiving HTML reader and walks its elements once, in document
 * order, gathering into one TCandidates the page's first <base href>, the links it marks as the
 * original, its first og:image and twitter:image, and the <img> with the largest declared area.
 * Link, Meta and Image each add to that shared TCandidates as the walk meets their element.
 * FullSizePictureOfPage then resolves the base against pageUrl and tries the marked links in page
 * order, then og:image, twitter:image and the largest image. It returns the first non-empty one
 * that ResolveHttpUrl accepts.
 */
#include "engine/page/PageBehindThumbnail.h"

#include "engine/page/HtmlParserText.h"
#include "engine/page/PictureAddressShape.h"
#include "engine/page/ResolveUrl.h"
#include "engine/page/SrcsetCandidates.h"
#include "platform/AsciiText.h"
#include "platform/UrlParts.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Lets unique_ptr free the parsed document with xmlFreeDoc on every return path.
struct TDocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// Text, comment and other non-element nodes never match, whatever their name.
bool IsElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE
           && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The first attribute of that name wins. Its value is the content of its first child node,
// trimmed, or empty when it has none.
std::string Attribute(const xmlNode* node, const char* name)
{
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        if (std::strcmp(reinterpret_cast<const char*>(attribute->name), name) != 0)
            continue;
        const xmlNode* text = attribute->children;
        return text && text->content ? Trimmed(PageBytes(text->content)) : std::string();
    }
    return std::string();
}

// Splits the class list on ASCII whitespace and compares whole tokens, case included: class="big
// internal" holds "internal", class="internalx" does not.
bool HasClass(const xmlNode* node, std::string_view token)
{
    const std::string classes = Attribute(node, "class");
    for (size_t at = 0; at < classes.size();) {
        const size_t start = classes.find_first_not_of(kAsciiWhitespace, at);
        if (start == std::string::npos)
            break;
        // find_first_of gives npos after the last token; min clamps it to size, so end - start is
        // still that token's length.
        const size_t end = std::min(classes.find_first_of(kAsciiWhitespace, start),
                                    classes.size());
        if (std::string_view(classes).substr(start, end - start) == token)
            return true;
        at = end;
    }
    return false;
}

// The box a wiki shows its file in: what it links is the file itself.
bool InFileBox(const xmlNode* node)
{
    // Climbs through element ancestors only and stops at the document node.
    for (const xmlNode* up = node->parent; up && up->type == XML_ELEMENT_NODE; up = up->parent)
        if (HasClass(up, "fullImageLink") || HasClass(up, "fullMedia"))
            return true;
    return false;
}

// xmlNodeGetContent joins the text of all descendants into a buffer that is released here once
// PageBytes has made a string of it.
std::string TextOf(const xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = PageBytes(content);
    xmlFree(content);
    return text;
}

// Accepts at most six ASCII digits, so stoll cannot throw and the product of two such values fits
// in int64_t. "100%", "auto", "" or "1000000" count as 0.
int64_t Dimension(const std::string& value)
{
    if (value.size() > 6 || !IsAsciiDigits(value))
        return 0;
    return std::stoll(value);
}

// What the page offers, by how surely each is its full-size picture.
struct TCandidates {
    // Only the first <base href> in document order is kept.
    std::string baseHref;
    std::vector<std::string> marked;  // links the page marks as the original, in order
    std::string shared;               // og:image
    std::string sharedTwitter;        // twitter:image
    std::string largest;
    // Starts at 0, so an <img> without usable width and height (area 0) is never taken.
    int64_t largestArea = 0;
};

// Skips in-page anchors, a wiki's thumbnail link and links to a file's description page. A link
// counts as marked when it sits in a file box, or when it points to a picture file and either has
// class "internal" or has text containing "original" in any ASCII case.
void Link(const xmlNode* node, TCandidates& found)
{
    const std::string href = Attribute(node, "href");
    if (href.empty() || href.front() == '#' || HasClass(node, "mw-thumbnail-link")
        || IsFileDescriptionPage(href))
        return;
    const bool pictureFile = HasPictureExtension(href);
    if (InFileBox(node) || (pictureFile && HasClass(node, "internal"))
        || (pictureFile && FindIgnoringAsciiCase(TextOf(node), "original") != std::string::npos))
        found.marked.push_back(href);
}

// property wins over name when both are set, and keys are compared lower-cased. Only the first
// non-empty content of each kind is kept, so a later og:image does not replace the first.
void Meta(const xmlNode* node, TCandidates& found)
{
    const std::string key = LowerAscii(Attribute(node, "property").empty()
                                           ? Attribute(node, "name")
                                           : Attribute(node, "property"));
    const std::string content = Attribute(node, "content");
    if (content.empty())
        return;
    if (found.shared.empty()
        && (key == "og:image" || key == "og:image:url" || key == "og:image:secure_url"))
        found.shared = content;
    else if (found.sharedTwitter.empty() && (key == "twitter:image" || key == "twitter:image:src"))
        found.sharedTwitter = content;
}

void Image(const xmlNode* node, TCandidates& found)
{
    const int64_t area =
        Dimension(Attribute(node, "width")) * Dimension(Attribute(node, "height"));
    // The comparison is strict, so of two images with equal area the earlier one stays.
    if (area <= found.largestArea)
        return;
    std::string address = Attribute(node, "src");
    // The largest srcset candidate replaces src; data-src is used when neither gives an address or
    // the result is a data: address.
    const std::vector<TSrcsetCandidate> candidates = SrcsetCandidates(Attribute(node, "srcset"));
    if (const TSrcsetCandidate* largest = LargestCandidate(candidates))
        address = largest->url;
    if (address.empty() || IsDataAddress(address))
        address = Attribute(node, "data-src");
    // With no address, largestArea is left as it was, so a smaller image later in the page can
    // still be taken.
    if (address.empty())
        return;
    found.largest = address;
    found.largestArea = area;
}

// Document order, without recursion: a hostile page may nest deeply.
TCandidates Candidates(const xmlDoc* document)
{
    TCandidates found;
    const xmlNode* node = xmlDocGetRootElement(document);
    while (node) {
        if (IsElement(node, "a"))
            Link(node, found);
        else if (IsElement(node, "meta"))
            Meta(node, found);
        else if (IsElement(node, "img"))
            Image(node, found);
        else if (IsElement(node, "base") && found.baseHref.empty())
            found.baseHref = Attribute(node, "href");
        // Descends only into an element's children.
        if (node->children && node->type == XML_ELEMENT_NODE) {
            node = node->children;
            continue;
        }
        // Climbs while there is no next sibling; reaching a parent that is not an element (the
        // document node) ends the walk.
        while (node && !node->next)
            node = node->parent && node->parent->type == XML_ELEMENT_NODE ? node->parent
                                                                          : nullptr;
        if (node)
            node = node->next;
    }
    return found;
}

}  // namespace

TPagePicture FullSizePictureOfPage(std::string_view page, const std::string& pageUrl)
{
    InitHtmlParserOnce();
    // Fed as Latin-1 with the page's own charset hint ignored, every byte comes back as is.
    const int size = static_cast<int>(std::min<size_t>(page.size(), INT_MAX));
    const std::unique_ptr<xmlDoc, TDocumentFree> document(htmlReadMemory(
        page.data(), size, nullptr, "ISO-8859-1",
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET
            | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NODEFDTD));
    // A page libxml cannot parse at all yields no picture.
    if (!document)
        return {};
    const TCandidates found = Candidates(document.get());
    std::string base = pageUrl;
    std::string resolvedBase;
    // A base that does not resolve leaves pageUrl as the base.
    if (!found.baseHref.empty() && ResolveHttpUrl(pageUrl, found.baseHref, resolvedBase))
        base = resolvedBase;
    std::vector<std::string> inOrder = found.marked;
    // The push order is the priority: marked links, then og:image, twitter:image, then the largest
    // img. Empty entries are skipped below.
    for (const std::string* other : {&found.shared, &found.sharedTwitter, &found.largest})
        inOrder.push_back(*other);
    TPagePicture picture;
    for (size_t i = 0; i < inOrder.size(); ++i)
        if (!inOrder[i].empty() && ResolveHttpUrl(base, inOrder[i], picture.address)) {
            // True only when the winner came from the marked list. With two marked links that fail
            // to resolve and an og:image that resolves, i is 2 and marked.size() is 2, so it is
            // false.
            picture.markedOriginal = i < found.marked.size();
            return picture;
        }
    return {};
}
