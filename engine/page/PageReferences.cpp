#include "engine/page/PageReferences.h"

#include "engine/page/AttributeAddress.h"
#include "engine/page/HtmlParserText.h"
#include "engine/page/HtmlSaxDriver.h"
#include "engine/page/InertMarkup.h"
#include "engine/page/PictureAddressShape.h"
#include "engine/page/ResolveUrl.h"
#include "engine/page/SrcsetCandidates.h"
#include "engine/page/StyleReferences.h"
#include "platform/AsciiText.h"
#include "platform/UrlParts.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace std::string_view_literals;

bool HasToken(const std::string& list, const std::string& token)
{
    const std::string lowered = LowerAscii(list);
    for (size_t at = 0; at < lowered.size();) {
        const size_t start = lowered.find_first_not_of(kAsciiWhitespace, at);
        if (start == std::string::npos)
            break;
        const size_t end = std::min(lowered.find_first_of(kAsciiWhitespace, start), lowered.size());
        if (lowered.compare(start, end - start, token) == 0)
            return true;
        at = end;
    }
    return false;
}

// The largest candidate of a data- srcset list, or the pictures of a JSON value in its place.
std::vector<std::string> DataSrcsetAddresses(const std::string& value)
{
    const std::string_view trimmed = TrimmedView(value);
    if (!trimmed.empty() && (trimmed.front() == '{' || trimmed.front() == '['))
        return DataAttributeAddresses(trimmed, true);
    const std::string largest = LargestOf(value);
    if (largest.empty() || (!IsAddressValue(largest) && !IsDataAddress(largest)))
        return {};
    return {largest};
}

class TReferenceFinder final : public IHtmlElementReader {
public:
    TPageReferences found;

    bool WantsStart(const unsigned char* name, const unsigned char** attributes) override;
    bool WantsEnd(const unsigned char* name) override;
    void StartElement(const std::string& name,
                      const std::vector<TAttribute>& attributes) override;
    void EndElement(const std::string& name) override;
    void Text(const unsigned char* text, int length) override;
    // After the last chunk: drops the places links' pictures left.
    void Finish();

private:
    void Add(const std::string& value, TReferenceKind kind = TReferenceKind::Picture);
    void AddStyle(const std::string& css);
    void AddStyleBlock(const std::string& css);
    void Image(const std::vector<TAttribute>& attributes);
    void Source(const std::vector<TAttribute>& attributes);
    void OtherAttributes(const std::string& element, const std::vector<TAttribute>& attributes);
    void FlushPicture();
    void Link(const std::vector<TAttribute>& attributes);
    void LinkAfterThumbnail();
    void Meta(const std::vector<TAttribute>& attributes);
    void LinkElement(const std::vector<TAttribute>& attributes);

    bool inStyle_ = false;
    std::string styleText_;
    int pictureDepth_ = 0;
    std::vector<TPictureSource> sources_;
    size_t pictureAt_ = 0;  // where the open <picture>'s own pictures begin
    bool haveBase_ = false;
    // The pictures of the link open now, and where they stand until its thumbnail comes.
    std::vector<TPageReference> link_;
    size_t linkAt_ = 0;
    bool linkMoved_ = false;  // some link's pictures left their place empty
    // The page the link open now leads to, until its first thumbnail takes it.
    std::string linkPage_;
    // The picture the link open now leads to, until its first thumbnail takes it.
    std::string linkPicture_;
};

const std::string* ValueOf(const std::vector<TAttribute>& attributes, std::string_view name)
{
    for (const TAttribute& attribute : attributes)
        if (attribute.name == name)
            return &attribute.value;
    return nullptr;
}

// Attributes a lazy-loading script moves into src or srcset once the picture is in view.
const std::string_view kLazyAddressAttributes[] = {"data-src",  "data-original", "data-lazy-src",
                                                   "data-lazy", "data-url",      "data-echo"};
const std::string_view kLazySrcsetAttributes[] = {"data-srcset", "data-lazy-srcset"};

bool IsNamedLazyAttribute(const std::string& name)
{
    const auto is = [&](std::string_view known) { return name == known; };
    return std::any_of(std::begin(kLazyAddressAttributes), std::end(kLazyAddressAttributes), is)
           || std::any_of(std::begin(kLazySrcsetAttributes), std::end(kLazySrcsetAttributes),
                          is);
}

void TReferenceFinder::Add(const std::string& value, TReferenceKind kind)
{
    const std::string trimmed = Trimmed(value);
    if (!trimmed.empty())
        found.references.push_back({trimmed, kind, std::string(), std::string(), false});
}

void TReferenceFinder::AddStyle(const std::string& css)
{
    for (const std::string& reference : StylePictureReferences(css))
        Add(reference);
}

// A <style> block: the sheets it imports come first, as the cascade takes them.
void TReferenceFinder::AddStyleBlock(const std::string& css)
{
    TStyleReferences style = ScanStyle(css);
    for (const std::string& sheet : style.imports)
        Add(sheet, TReferenceKind::Stylesheet);
    for (const std::string& reference : style.pictures)
        Add(reference);
}

void TReferenceFinder::StartElement(const std::string& name,
                                    const std::vector<TAttribute>& attributes)
{
    if (name == "img"sv) {
        const size_t thumbnailAt = pictureDepth_ > 0 ? pictureAt_ : found.references.size();
        if (pictureDepth_ > 0)
            FlushPicture();
        Image(attributes);
        OtherAttributes(name, attributes);
        for (size_t i = thumbnailAt; i < found.references.size(); ++i) {
            if (found.references[i].kind != TReferenceKind::Picture)
                continue;
            found.references[i].pageBehind = linkPage_;
            found.references[i].linkedPicture = linkPicture_;
        }
        linkPage_.clear();
        linkPicture_.clear();
        LinkAfterThumbnail();
        return;
    } else if (name == "a"sv) {
        Link(attributes);
        return;
    } else if (name == "meta"sv) {
        Meta(attributes);
    } else if (name == "picture"sv) {
        ++pictureDepth_;
        sources_.clear();
        pictureAt_ = found.references.size();
    } else if (name == "source"sv && pictureDepth_ > 0) {
        Source(attributes);
    } else if (name == "style"sv) {
        inStyle_ = true;
        styleText_.clear();
    } else if (name == "base"sv) {
        const std::string* href = ValueOf(attributes, "href");
        if (href && !haveBase_) {
            found.baseHref = Trimmed(*href);
            haveBase_ = true;
        }
    } else if (name == "link"sv) {
        LinkElement(attributes);
    } else if (name == "input"sv) {
        const std::string* type = ValueOf(attributes, "type");
        const std::string* src = ValueOf(attributes, "src");
        if (type && src && EqualIgnoringAsciiCase(TrimmedView(*type), "image"))
            Add(*src);
    } else if (name == "video"sv) {
        if (const std::string* poster = ValueOf(attributes, "poster"))
            Add(*poster);
    } else if (name == "image"sv || name == "feimage"sv) {
        const std::string* href = ValueOf(attributes, "href");
        if (!href)
            href = ValueOf(attributes, "xlink:href");
        if (href)
            Add(*href);
    }
    OtherAttributes(name, attributes);
}

void TReferenceFinder::EndElement(const std::string& name)
{
    if (name == "style"sv && inStyle_) {
        inStyle_ = false;
        AddStyleBlock(styleText_);
        styleText_.clear();
    } else if (name == "picture"sv && pictureDepth_ > 0) {
        FlushPicture();
        --pictureDepth_;
    } else if (name == "a"sv) {
        link_.clear();
        linkPage_.clear();
        linkPicture_.clear();
    }
}

void TReferenceFinder::Text(const unsigned char* text, int length)
{
    if (inStyle_ && length > 0)
        styleText_ += PageBytes(text, static_cast<size_t>(length));
}

// src, then the largest srcset candidate, then the lazy attributes; a stand-in src (a data:
// address, or one a lazy attribute's address replaces) is left out.
void TReferenceFinder::Image(const std::vector<TAttribute>& attributes)
{
    // Only an address replaces src: ids, words and JSON without pictures do not.
    std::vector<std::string> lazy;
    std::vector<std::string> lazySet;
    for (const TAttribute& attribute : attributes) {
        const auto is = [&](std::string_view known) { return attribute.name == known; };
        if (lazy.empty()
            && std::any_of(std::begin(kLazyAddressAttributes), std::end(kLazyAddressAttributes),
                           is))
            lazy = DataAttributeAddresses(attribute.value, true);
        if (lazySet.empty()
            && std::any_of(std::begin(kLazySrcsetAttributes), std::end(kLazySrcsetAttributes),
                           is))
            lazySet = DataSrcsetAddresses(attribute.value);
    }
    const bool hasLazy = !lazy.empty() || !lazySet.empty();
    const std::string* srcValue = ValueOf(attributes, "src");
    const std::string src = srcValue ? Trimmed(*srcValue) : std::string();
    // What a lazy-loading script replaces is a stand-in, whatever its name; what nothing
    // replaces is what the page shows.
    const bool placeholder = IsDataAddress(src) || hasLazy;
    if (!placeholder)
        Add(src);
    if (const std::string* srcset = ValueOf(attributes, "srcset")) {
        const std::string largest = LargestOf(*srcset);
        if (largest != src)
            Add(largest);
    }
    for (const std::string& address : lazy)
        Add(address);
    for (const std::string& address : lazySet)
        Add(address);
}

void TReferenceFinder::Source(const std::vector<TAttribute>& attributes)
{
    // A lazy source's srcset holds a placeholder until a script moves data-srcset into it.
    const std::string* srcset = nullptr;
    for (std::string_view name : kLazySrcsetAttributes)
        if (!srcset)
            srcset = ValueOf(attributes, name);
    if (!srcset)
        srcset = ValueOf(attributes, "srcset");
    if (!srcset)
        return;
    sources_.push_back(PictureSourceOf(*srcset));
}

// The widest candidate over the sources with widths, where the first of them stood, and
// each other source's own pick where it stood.
void TReferenceFinder::FlushPicture()
{
    const TSrcsetCandidate* widest = WidestCandidate(sources_);
    bool widestAdded = false;
    for (const TPictureSource& source : sources_) {
        if (source.widthCandidates.empty()) {
            Add(source.pick);
        } else if (!widestAdded) {
            Add(widest->url);
            widestAdded = true;
        }
    }
    sources_.clear();
}

// A wiki's link from a thumbnail to the page about its file, which answers HTML: by its
// address, or by its class where the address names the file under a namespace ("X:A.jpg").
bool IsDescriptionPageLink(const std::string& href, const std::string* linkClass)
{
    if (IsFileDescriptionPage(href))
        return true;
    if (!linkClass)
        return false;
    if (HasToken(*linkClass, "mw-file-description"))
        return true;
    std::string_view path = TrimmedView(href);
    path = path.substr(0, path.find_first_of("?#"));
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash);
    return HasToken(*linkClass, "image") && name.find(':') != std::string_view::npos;
}

// A link elsewhere than into the page itself or out of the web (mailto:, javascript:).
bool MayLeadToPage(const std::string& href)
{
    const std::string_view value = TrimmedView(href);
    if (value.empty() || value.front() == '#')
        return false;
    return !HasOtherScheme(value);
}

// A link's own picture and the picture addresses its data- attributes hold wait, in their
// place, for the thumbnail the link wraps; its other pictures (style, background, srcset
// lists) are its own and stay.
void TReferenceFinder::Link(const std::vector<TAttribute>& attributes)
{
    link_.clear();
    linkPage_.clear();
    linkPicture_.clear();
    const size_t before = found.references.size();
    const std::string* href = ValueOf(attributes, "href");
    bool toPicture = false;
    if (href && HasPictureExtension(TrimmedView(*href)) && !IsDataAddress(*href)
        && !IsDescriptionPageLink(*href, ValueOf(attributes, "class"))) {
        Add(*href, TReferenceKind::Linked);
        toPicture = found.references.size() > before;
        if (toPicture) {
            found.references.back().link = true;
            linkPicture_ = found.references.back().value;
        }
    }
    std::vector<TAttribute> own;
    for (const TAttribute& attribute : attributes) {
        const std::string_view value = TrimmedView(attribute.value);
        std::vector<std::string> addresses;
        if (attribute.name.compare(0, 5, "data-") == 0 && !IsSrcsetName(attribute.name)
            && !IsIdAttributeName(attribute.name)
            && FindIgnoringAsciiCase(value, "url(") == std::string::npos)
            addresses = DataAttributeAddresses(value, false);
        for (const std::string& address : addresses)
            Add(address);
        if (addresses.empty())
            own.push_back(attribute);
    }
    link_.assign(found.references.begin() + static_cast<std::ptrdiff_t>(before),
                 found.references.end());
    linkAt_ = before;
    if (href && !toPicture && link_.empty() && MayLeadToPage(*href)
        && (MayBeWebPage(TrimmedView(*href))
            || IsDescriptionPageLink(*href, ValueOf(attributes, "class"))))
        linkPage_ = Trimmed(*href);
    OtherAttributes("a", own);
}

void TReferenceFinder::LinkAfterThumbnail()
{
    if (link_.empty())
        return;
    for (size_t i = 0; i < link_.size(); ++i)
        found.references[linkAt_ + i].value.clear();
    found.references.insert(found.references.end(), link_.begin(), link_.end());
    link_.clear();
    linkMoved_ = true;
}

// A linked style sheet, or a picture the page has the browser load early.
void TReferenceFinder::LinkElement(const std::vector<TAttribute>& attributes)
{
    const std::string* rel = ValueOf(attributes, "rel");
    const std::string* href = ValueOf(attributes, "href");
    if (!rel)
        return;
    if (href && HasToken(*rel, "stylesheet")) {
        Add(*href, TReferenceKind::Stylesheet);
        return;
    }
    const std::string* as = ValueOf(attributes, "as");
    if (!HasToken(*rel, "preload") || !as || !EqualIgnoringAsciiCase(TrimmedView(*as), "image"))
        return;
    const std::string src = href ? Trimmed(*href) : std::string();
    Add(src);
    if (const std::string* srcset = ValueOf(attributes, "imagesrcset")) {
        const std::string largest = LargestOf(*srcset);
        if (largest != src)
            Add(largest);
    }
}

// The picture a page names for sharing: og:image and its forms, twitter:image.
void TReferenceFinder::Meta(const std::vector<TAttribute>& attributes)
{
    static const std::string_view kSharedPicture[] = {
        "og:image", "og:image:url", "og:image:secure_url", "twitter:image", "twitter:image:src"};
    const std::string* content = ValueOf(attributes, "content");
    if (!content)
        return;
    for (const std::string_view key : {"property"sv, "name"sv}) {
        const std::string* value = ValueOf(attributes, key);
        if (!value)
            continue;
        const std::string lowered = LowerAscii(Trimmed(*value));
        if (std::find(std::begin(kSharedPicture), std::end(kSharedPicture), lowered)
            != std::end(kSharedPicture)) {
            Add(*content, TReferenceKind::Linked);
            return;
        }
    }
}

void TReferenceFinder::Finish()
{
    link_.clear();
    if (!linkMoved_)
        return;
    const auto left = [](const TPageReference& reference) { return reference.value.empty(); };
    auto& references = found.references;
    references.erase(std::remove_if(references.begin(), references.end(), left),
                     references.end());
}

// Attributes that name pictures on any element.
void TReferenceFinder::OtherAttributes(const std::string& element,
                                       const std::vector<TAttribute>& attributes)
{
    for (const TAttribute& attribute : attributes) {
        const std::string& name = attribute.name;
        if (name == "background"sv) {
            Add(attribute.value);
        } else if (name == "style"sv) {
            AddStyle(attribute.value);
        } else if (name.compare(0, 5, "data-") == 0 && !IsIdAttributeName(name)
                   && !((element == "img" || element == "source") && IsNamedLazyAttribute(name))) {
            const std::string value = Trimmed(attribute.value);
            std::vector<std::string> addresses;
            if (IsSrcsetName(name))
                addresses = DataSrcsetAddresses(value);
            else if (FindIgnoringAsciiCase(value, "url(") != std::string::npos
                     && value.front() != '{' && value.front() != '[')
                AddStyle(value);
            else
                addresses = DataAttributeAddresses(value, false);
            for (const std::string& address : addresses)
                Add(address);
        }
    }
}

bool Is(const unsigned char* text, const char* word)
{
    return std::strcmp(reinterpret_cast<const char*>(text), word) == 0;
}

// Whether an element can name a picture, asked before anything is copied: most cannot.
// The parser gives tag and attribute names in small letters.
bool MayNamePicture(const unsigned char* name, const unsigned char** attributes)
{
    static const char* const kElements[] = {"img",  "picture", "source", "style",
                                            "base", "link",    "input",  "video",
                                            "image", "feimage", "meta"};
    for (const char* element : kElements)
        if (Is(name, element))
            return true;
    for (const unsigned char** at = attributes; at && at[0]; at += 2) {
        const auto* attribute = reinterpret_cast<const char*>(at[0]);
        if (std::strncmp(attribute, "data-", 5) == 0 || Is(at[0], "background")
            || Is(at[0], "style"))
            return true;
    }
    if (Is(name, "a"))
        for (const unsigned char** at = attributes; at && at[0]; at += 2)
            if (Is(at[0], "href") && at[1])
                return true;
    return false;
}

bool TReferenceFinder::WantsStart(const unsigned char* name, const unsigned char** attributes)
{
    return MayNamePicture(name, attributes);
}

bool TReferenceFinder::WantsEnd(const unsigned char* name)
{
    return Is(name, "style") || Is(name, "picture") || Is(name, "a");
}

}  // namespace

TPageReferences FindPageReferences(std::string_view page)
{
    return FindMarkupReferences(WithoutInertMarkup(page));
}

TPageReferences FindMarkupReferences(std::string_view page)
{
    TReferenceFinder finder;
    ReadHtmlElements(page, finder);
    finder.Finish();
    return finder.found;
}
