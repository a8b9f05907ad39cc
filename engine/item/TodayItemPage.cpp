/*
 * Parses a rendered item page with libxml2's HTML parser and walks its elements once, filling a
 * TTodayItemPage with title, gallery, variant and description pictures. TTodayReader passes two
 * context flags down the tree, in gallery and in description, each set by the element that opens
 * its region and inherited by every descendant. Picture addresses pass through ItemOriginal, which
 * resolves them, puts "//" forms on https and cuts them to the large picture. Variants are held
 * aside during the walk and copied out afterwards, so those already in the gallery are dropped.
 */
#include "engine/item/TodayItemPage.h"

#include "engine/item/ItemText.h"
#include "engine/page/ResolveUrl.h"
#include "engine/page/StyleReferences.h"
#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"
#include "platform/UrlParts.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// A UTF-8 byte order mark, stripped before parsing.
constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";
// The login hosts of the marketplace and its mall.
const char* const kLoginHosts[] = {"login.taobao.com", "login.tmall.com"};
// Fields only the login form has.
const char* const kLoginMarkers[] = {"name=\"fm-login-password\"", "name=\"fm-login-id\""};
// Where a lazily loaded description picture keeps its address until it comes into view.
const char* const kLazyAttributes[] = {"data-ks-lazyload", "data-lazyload", "data-original",
                                       "data-lazy-src", "data-src"};

// Lets unique_ptr free the parsed document on every return path.
struct TDocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// A missing attribute and an empty one both give empty; libxml's copy is freed here.
std::string Attribute(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return Trimmed(text);
}

// Substring match on the whole class attribute, so "mainTitle--" matches "mainTitle--x9" as well
// as "Mod_mainTitle--x9".
bool ClassHolds(const xmlNode* node, const char* part)
{
    return Attribute(node, "class").find(part) != std::string::npos;
}

bool HasClassToken(const xmlNode* node, const std::string& token)
{
    // Padding with spaces and turning other whitespace into spaces makes this a whole-token match:
    // "desc-root" matches "a desc-root b" but not "desc-root-x".
    std::string classes = " " + Attribute(node, "class") + " ";
    std::replace_if(classes.begin(), classes.end(),
                    [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\f'; }, ' ');
    return classes.find(" " + token + " ") != std::string::npos;
}

bool Named(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && node->name != nullptr &&
           EqualIgnoringAsciiCase(reinterpret_cast<const char*>(node->name), name);
}

// Joins the text of all descendants, folds each run of blanks into one space and trims: "  Red\n\n
// Shoe " gives "Red Shoe".
std::string FoldedText(const xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    if (content == nullptr)
        return {};
    std::string folded;
    for (const char* c = reinterpret_cast<const char*>(content); *c != '\0'; ++c) {
        const bool blank = IsTrimmable(*c);
        if (!blank)
            folded += *c;
        else if (!folded.empty() && folded.back() != ' ')
            folded += ' ';
    }
    xmlFree(content);
    return Trimmed(folded);
}

class TTodayReader {
public:
    // Holds references only, so pageUrl and item must outlive the reader.
    TTodayReader(const std::string& pageUrl, TTodayItemPage& item) : pageUrl_(pageUrl), item_(item)
    {}

    // Depth first, in document order, without recursion: a page may nest deeply.
    void Read(xmlNode* root)
    {
        std::vector<std::pair<xmlNode*, int>> stack;  // node, its context flags
        for (xmlNode* node = root; node != nullptr; node = node->next)
            stack.emplace_back(node, 0);
        // Reversed so the first node in the document is popped first.
        std::reverse(stack.begin(), stack.end());
        while (!stack.empty()) {
            auto [node, flags] = stack.back();
            stack.pop_back();
            if (node->type != XML_ELEMENT_NODE)
                continue;
            // Flags only accumulate: a node's bits join its parent's and pass to all its children.
            flags |= Visit(node, flags);
            std::vector<std::pair<xmlNode*, int>> children;
            for (xmlNode* child = node->children; child != nullptr; child = child->next)
                children.emplace_back(child, flags);
            // Pushed in reverse so the first child is popped next, keeping the walk in document
            // order.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
        for (const std::string& variant : variants_)
            if (std::find(item_.Gallery.begin(), item_.Gallery.end(), variant) ==
                item_.Gallery.end())
                item_.Variants.push_back(variant);
    }

private:
    enum : int { kInGallery = 1, kInDescription = 2 };

    int Visit(xmlNode* node, int flags)
    {
        // Returns at once, so the gallery element's own style and tag are not examined further.
        if (Attribute(node, "id") == "picGalleryEle") {
            item_.Recognised = true;
            return kInGallery;
        }
        // Returns before the style check below, so only the descendants of a description root have
        // their backgrounds read.
        if (HasClassToken(node, "desc-root") || HasClassToken(node, "descV8-container"))
            return kInDescription;
        // A description's rich text may show a picture as an element's background.
        if ((flags & kInDescription) != 0)
            for (const std::string& picture : StylePictureReferences(Attribute(node, "style")))
                AddOnce(item_.Description, ItemOriginal(picture, pageUrl_));
        // Takes the first h1 whose folded text is not empty; an empty one leaves the title open
        // for a later h1.
        if (Named(node, "h1") && item_.Title.empty() && ClassHolds(node, "mainTitle--")) {
            item_.Title = FoldedText(node);
            item_.Recognised = item_.Recognised || !item_.Title.empty();
        }
        if (!Named(node, "img"))
            return 0;
        const std::string shown = Shown(node);
        // mainPic-- counts anywhere, thumbnailPic-- only inside the gallery; the else chain ranks
        // gallery above variant above description.
        if (ClassHolds(node, "mainPic--") ||
            ((flags & kInGallery) != 0 && ClassHolds(node, "thumbnailPic--"))) {
            item_.Recognised = true;
            AddOnce(item_.Gallery, shown);
        } else if (ClassHolds(node, "valueItemImg--")) {
            AddOnce(variants_, shown);
        } else if ((flags & kInDescription) != 0) {
            AddOnce(item_.Description, Lazy(node));
        }
        return 0;
    }

    // A thumbnail's picture: data-src holds it where src holds a placeholder.
    std::string Shown(const xmlNode* node) const
    {
        const std::string lazy = Attribute(node, "data-src");
        return ItemOriginal(lazy.empty() ? Attribute(node, "src") : lazy, pageUrl_);
    }

    // The first non-empty lazy attribute in kLazyAttributes order wins, src last; if that value
    // resolves to nothing, the result is empty and AddOnce drops it.
    std::string Lazy(const xmlNode* node) const
    {
        for (const char* name : kLazyAttributes) {
            const std::string value = Attribute(node, name);
            if (!value.empty())
                return ItemOriginal(value, pageUrl_);
        }
        return ItemOriginal(Attribute(node, "src"), pageUrl_);
    }

    // Keeps the first occurrence and its position; empty addresses are never added.
    static void AddOnce(std::vector<std::string>& list, const std::string& address)
    {
        if (!address.empty() && std::find(list.begin(), list.end(), address) == list.end())
            list.push_back(address);
    }

    const std::string& pageUrl_;
    TTodayItemPage& item_;
    std::vector<std::string> variants_;
};

}  // namespace

std::string ItemOriginal(const std::string& reference, const std::string& pageUrl)
{
    const std::string trimmed = Trimmed(reference);
    // The marketplace's pictures are served over https whatever the page's own scheme.
    const std::string whole = trimmed.rfind("//", 0) == 0 ? "https:" + trimmed : trimmed;
    std::string address;
    if (!ResolveHttpUrl(pageUrl, whole, address))
        return {};
    return LargePictureAddress(address);
}

TTodayItemPage ReadTodayItemPage(const std::string& markup, const std::string& pageUrl)
{
    TTodayItemPage item;
    std::string_view text = markup;
    if (text.substr(0, 3) == kUtf8Mark)
        text.remove_prefix(3);
    if (text.empty())
        return item;
    // Broken markup is recovered, parser messages are silenced and no network fetch is made.
    const int options =
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    std::unique_ptr<xmlDoc, TDocumentFree> document(
        htmlReadMemory(text.data(), static_cast<int>(std::min<size_t>(text.size(), INT_MAX)),
                       nullptr, "UTF-8", options));
    if (!document)
        return item;
    // A document without a root element gives a null root, and Read then visits nothing.
    TTodayReader(pageUrl, item).Read(xmlDocGetRootElement(document.get()));
    return item;
}

bool IsLoginPage(const std::string& pageUrl, const std::string& page)
{
    TUrlParts parts;
    if (ReadUrlParts(pageUrl, parts)) {
        const std::string host = LowerAscii(parts.host);
        for (const char* login : kLoginHosts)
            if (host == login)
                return true;
    }
    // The markers are lower case, so the page is lowered to match them regardless of case.
    const std::string lower = LowerAscii(page);
    return std::any_of(std::begin(kLoginMarkers), std::end(kLoginMarkers),
                       [&](const char* marker) { return Contains(lower, marker); });
}
