/*
 * Derives addresses of larger versions of a picture from its address alone, using a fixed table of
 * rows, each a pattern over the whole address with templates and/or a transform function. The rows
 * are compiled once; LargerOf takes the first row that yields an address other than the input, and
 * AddLarger chains up to kMostSteps such rewrites, putting later steps' results first.
 * FullSizeCandidates appends the input last, and FullSizeKey takes the front. ShownSizeOf reads
 * the displayed size through the same rows' size patterns, and FullSizeRuleTable lists each row's
 * name, example and result in table order.
 */
#include "engine/page/FullSizeRules.h"

#include "engine/page/ResolveUrl.h"
#include "platform/AsciiText.h"
#include "platform/UrlParts.h"
#include "platform/PatternRewrite.h"

#include <algorithm>
#include <memory>

namespace {

// A picture extension as the rules read it, in any letter case.
#define IMG_EXT "(?i:jpe?g|jpe|jfif|png|gif|webp|avif|bmp|tiff?|svg|heic|jxl)"
// An optional query up to any fragment; rows put it in a group so templates can carry it into the
// result.
#define QUERY "(?:\\?[^#]*)?"

using TTransform = std::vector<std::string> (*)(const std::vector<std::string>& groups);

// How ShownSizeOf reads a row's size groups: WidthHeight takes groups 1 and 2, Width and LongSide
// take group 1, None takes nothing.
enum class TSizeKind { None, WidthHeight, Width, LongSide };

// One row of the table: a pattern over the whole address and the candidates it makes.
struct TRuleRow {
    // Copied into TFullSizeCandidate::Rule for every address the row makes, and into the public
    // rule table.
    const char* Name;
    const char* Pattern;
    std::vector<const char*> Templates;  // "$1"-style, the largest first
    TTransform Transform;                // for what a template cannot say; after Templates
    // Null when the row's addresses show no size; ShownSizeOf then passes over the row.
    const char* SizePattern;             // the shown size in groups 1 (and 2)
    TSizeKind SizeKind;
    // Example and Becomes are not used for matching; they only feed FullSizeRuleTable.
    const char* Example;
    const char* Becomes;
};

// Optimisers name their source in the query, encoded, relative to the site or absolute.
std::vector<std::string> OptimiserSource(const std::vector<std::string>& groups)
{
    std::string address;
    if (!ResolveHttpUrl(groups[1] + "/", PercentDecoded(groups[2]), address))
        return {};
    return {address};
}

// Nuxt's /_ipx/<modifiers>/<source>: a path of the site or an address whose "//" the path
// may have folded into one "/".
std::vector<std::string> IpxSource(const std::vector<std::string>& groups)
{
    std::string source = groups[2];
    for (const char* scheme : {"https:/", "http:/"}) {
        const size_t length = std::char_traits<char>::length(scheme);
        if (source.compare(0, length, scheme) == 0 &&
            source.compare(0, length + 1, std::string(scheme) + "/"))
            source.insert(length, "/");
    }
    std::string address;
    if (!ResolveHttpUrl(groups[1] + "/", HasUrlScheme(source) ? source : "/" + source, address))
        return {};
    return {address};
}

// A resizing script's source, when it names a picture file.
std::vector<std::string> ProxiedPicture(const std::vector<std::string>& groups)
{
    // Accepts only an http(s) source whose path ends in a picture extension, with an optional
    // query; a proxied page or script address yields nothing.
    static const TPatternRewrite picture("^https?://[^?#]+\\." IMG_EXT "(?:\\?[^#]*)?$");
    std::vector<std::string> source = OptimiserSource(groups);
    std::vector<std::string> unused;
    if (source.empty() || !picture.Match(source.front(), unused))
        return {};
    return source;
}

// Compares the lower-cased name exactly, so "W" and "Width" count but "wid" does not.
bool IsSizeParameter(const std::string& name)
{
    static const char* const kSizes[] = {"width", "w", "h", "height", "size", "resize"};
    const std::string folded = LowerAscii(name);
    return std::any_of(std::begin(kSizes), std::end(kSizes),
                       [&](const char* size) { return folded == size; });
}

// The query without its size parameters; nothing when it has none.
std::vector<std::string> QueryWithoutSize(const std::vector<std::string>& groups)
{
    std::string kept;
    bool dropped = false;
    const std::string& query = groups[2];
    // "<=" lets the last pair, after the final '&', be read; empty pairs from "&&" or a trailing
    // "&" are skipped. Example: "w=300&v=2" drops "w=300" and keeps "v=2", giving "/a.jpg?v=2".
    for (size_t start = 0; start <= query.size();) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        // The name is the whole pair when it has no '=', so a bare "w" counts as a size parameter.
        const std::string name = pair.substr(0, pair.find('='));
        if (IsSizeParameter(name))
            dropped = true;
        else if (!pair.empty())
            kept += (kept.empty() ? "" : "&") + pair;
        start = end + 1;
    }
    // Without a dropped parameter the row makes nothing, so an address with an unrelated query is
    // left alone.
    if (!dropped)
        return {};
    return {groups[1] + (kept.empty() ? "" : "?" + kept)};
}

// Order decides the outcome: LargerOf and ShownSizeOf both stop at the first matching row, so a
// specific host row must come before broad rows such as "marketplace", "proxy" and "query-size".
// The vector is static and never changed, because TCompiledRow keeps pointers into it.
const std::vector<TRuleRow>& Rows()
{
    static const std::vector<TRuleRow> rows = {
        {"mediawiki",
         "^(https?://[^/?#]+/(?:[^?#]*/)?)thumb/((?:[0-9a-f]/[0-9a-f]{2}/)?[^/?#]+)/"
         "[^/?#]*?\\d+px-[^/?#]+$",
         {"$1$2"},
         nullptr,
         "/(\\d+)px-[^/?#]+$",
         TSizeKind::Width,
         "/w/images/thumb/a/ab/Name.jpg/220px-Name.jpg",
         "/w/images/a/ab/Name.jpg"},
        {"photon",
         "^(https?://i[0-3]\\.wp\\.com/)([^?#]+)\\?[^#]*$",
         {"$1$2", "https://$2"},
         nullptr,
         "[?&](?:w|resize|fit)=(\\d+)",
         TSizeKind::Width,
         "https://i0.wp.com/example.com/a.jpg?w=640",
         "https://i0.wp.com/example.com/a.jpg, "
         "https://example.com/a.jpg"},
        {"wordpress",
         "^(https?://[^?#]*/wp-content/uploads/[^?#]+?)(?:-scaled|-\\d{1,5}x\\d{1,5}|"
         "-scaled-\\d{1,5}x\\d{1,5})(\\." IMG_EXT ")" QUERY "$",
         {"$1$2"},
         nullptr,
         "-(\\d{1,5})x(\\d{1,5})\\.[^./?#]+" QUERY "$",
         TSizeKind::WidthHeight,
         "/wp-content/uploads/2019/04/photo-300x200.jpg, photo-scaled.jpg",
         "/wp-content/uploads/2019/04/photo.jpg"},
        {"cloudinary",
         "^(https?://[^/?#]+/(?:[^/?#]+/)?(?:image|video)/(?:upload|private|"
         "authenticated)/)((?:(?!v\\d+/)[a-z]{1,3}_[^/?#]+/)+)([^?#]+)" QUERY "$",
         {"$1$3"},
         nullptr,
         "[/,]w_(\\d+)",
         TSizeKind::Width,
         "res.cloudinary.com/demo/image/upload/w_300,c_fill/v1/a.jpg",
         "res.cloudinary.com/demo/image/upload/v1/a.jpg"},
        {"imgix",
         "^(https?://[^/?#]+\\.imgix\\.net/[^?#]+)\\?[^#]*$",
         {"$1"},
         nullptr,
         "[?&]w=(\\d+)",
         TSizeKind::Width,
         "x.imgix.net/a.jpg?w=300&fit=crop",
         "x.imgix.net/a.jpg"},
        {"contentful",
         "^(https?://(?:images|downloads)\\.ctfassets\\.net/[^?#]+)\\?[^#]*$",
         {"$1"},
         nullptr,
         "[?&]w=(\\d+)",
         TSizeKind::Width,
         "images.ctfassets.net/s/id/h/a.jpg?w=300",
         "images.ctfassets.net/s/id/h/a.jpg"},
        {"sanity",
         "^(https?://cdn\\.sanity\\.io/images/[^?#]+)\\?[^#]*$",
         {"$1"},
         nullptr,
         "[?&]w=(\\d+)",
         TSizeKind::Width,
         "cdn.sanity.io/images/p/d/h-2000x1000.jpg?w=300",
         "cdn.sanity.io/images/p/d/h-2000x1000.jpg"},
        {"shopify",
         "^(https?://(?:cdn\\.shopify\\.com/|[^/?#]+/cdn/shop/)[^?#]*?)_(?:\\d+x\\d*|"
         "\\d*x\\d+|pico|icon|thumb|small|compact|medium|large|grande|1024x1024|"
         "2048x2048|master)(?:_crop_[a-z]+)?(?:@\\d+x)?(\\." IMG_EXT ")(" QUERY ")$",
         {"$1$2$3"},
         nullptr,
         "_(\\d+)x(\\d+)[^/?#]*\\.[^./?#]+" QUERY "$",
         TSizeKind::WidthHeight,
         "cdn.shopify.com/s/files/1/p/a_300x300.jpg?v=1",
         "cdn.shopify.com/s/files/1/p/a.jpg?v=1"},
        {"nextjs",
         "^(https?://[^/?#]+)/_(?:next|vercel)/image/?\\?(?:[^#]*&)?url=([^&#]+)",
         {},
         OptimiserSource,
         "[?&]w=(\\d+)",
         TSizeKind::Width,
         "/_next/image?url=%2Fimg%2Fa.jpg&w=640&q=75",
         "/img/a.jpg"},
        {"nuxt",
         "^(https?://[^/?#]+)/_ipx/[^/?#]+/([^?#]+)$",
         {},
         IpxSource,
         "/_ipx/(?:[^/]*[,&])?w_(\\d+)",
         TSizeKind::Width,
         "/_ipx/w_300&f_webp/img/a.jpg",
         "/img/a.jpg"},
        {"google",
         "^(https?://(?:[^/?#]+\\.bp\\.blogspot\\.com|[^/?#]+\\.googleusercontent\\.com|"
         "[^/?#]+\\.ggpht\\.com)/(?:[^?#]*/)?)(?!s0/)(?=(?:[a-z]{1,2}-)*[swh]\\d)"
         "(?:[swh]\\d+|[a-z]{1,2})(?:-(?:[swh]\\d+|[a-z]{1,2}))*/([^/?#]+)$",
         {"$1s0/$2"},
         nullptr,
         "/s(\\d+)(?:-[^/?#]*)?/[^/?#]+$",
         TSizeKind::LongSide,
         "N.bp.blogspot.com/-a/b/c/d/s320/a.png",
         "N.bp.blogspot.com/-a/b/c/d/s0/a.png"},
        {"google=",
         "^(https?://(?:[^/?#]+\\.googleusercontent\\.com|[^/?#]+\\.ggpht\\.com)/"
         "[^=?#]+)=(?!s0$)[swh]\\d[^/?#]*$",
         {"$1=s0"},
         nullptr,
         "=s(\\d+)",
         TSizeKind::LongSide,
         "lh3.googleusercontent.com/a=s320",
         "lh3.googleusercontent.com/a=s0"},
        {"medium",
         "^https?://miro\\.medium\\.com/(?:v2/)?(?:(?:max/\\d+|fit/c/\\d+/\\d+|"
         "resize:[a-z]+:\\d+(?::\\d+)?|format:[a-z]+|freeze:[a-z]+|da:true|"
         "quality:\\d+)/)+([^/?#]+)$",
         {"https://miro.medium.com/v2/$1", "https://miro.medium.com/$1"},
         nullptr,
         "(?:/max/|resize:[a-z]+:)(\\d+)",
         TSizeKind::Width,
         "miro.medium.com/v2/resize:fit:1400/1*a.png",
         "miro.medium.com/v2/1*a.png"},
        {"medium-cdn",
         "^(https?://cdn-images-\\d\\.medium\\.com/)(?:max/\\d+/|fit/c/\\d+/\\d+/)+"
         "([^/?#]+)$",
         {"$1$2"},
         nullptr,
         "/max/(\\d+)/",
         TSizeKind::Width,
         "cdn-images-1.medium.com/max/800/1*a.png",
         "cdn-images-1.medium.com/1*a.png"},
        {"nyt",
         "^(https?://static\\d*\\.nyt(?:imes)?\\.com/images/[^?#]*?)-(?!superJumbo)"
         "(?:articleLarge|articleInline|thumbStandard|thumbLarge|thumbWide|"
         "mediumThreeByTwo\\d+|mediumSquare\\d+|threeByTwo[A-Za-z]+\\d*|square\\d+|popup|"
         "blog\\d+|hpLarge|sfSpan|master\\d+|facebookJumbo|jumbo|videoSixteenByNine\\w*|"
         "verticalTwoByThree\\d+|horizontalMediumAt2x|watch\\d+|largeHorizontal\\d+)"
         "(\\." IMG_EXT ")" QUERY "$",
         {"$1-superJumbo$2", "$1-jumbo$2"},
         nullptr,
         nullptr,
         TSizeKind::None,
         "static01.nyt.com/images/2020/01/01/a-articleLarge.jpg",
         "a-superJumbo.jpg, a-jumbo.jpg"},
        {"guardian",
         "^https?://i\\.guim\\.co\\.uk/img/media/([^?#]+)" QUERY "$",
         {"https://media.guim.co.uk/$1"},
         nullptr,
         "[?&]width=(\\d+)",
         TSizeKind::Width,
         "i.guim.co.uk/img/media/h/0_0_2000_1200/master/2000.jpg?width=620&s=x",
         "media.guim.co.uk/h/0_0_2000_1200/master/2000.jpg"},
        {"marketplace",
         "^(https?://[^?#]*?\\." IMG_EXT ")_[^/?#]*$",
         {"$1"},
         nullptr,
         "\\." IMG_EXT "_(\\d+)x(\\d+)",
         TSizeKind::WidthHeight,
         "X.jpg_400x400.jpg, X.jpg_q50.jpg_.webp, X.png_.webp",
         "X.jpg, X.png"},
        {"proxy",
         "^(https?://[^/?#]+)/[^?#]*\\?(?:[^#]*&)?(?:url|src|image|img)=((?:https?(?::|%3A)|/|%2F)"
         "[^&#]+)",
         {},
         ProxiedPicture,
         "[?&](?:w|width)=(\\d+)",
         TSizeKind::Width,
         "/imrs.php?src=https%3A%2F%2Fcdn.example%2Fa.jpg&w=300",
         "https://cdn.example/a.jpg"},
        {"query-size",
         "^(https?://[^?#]*\\." IMG_EXT ")\\?([^#]*)$",
         {},
         QueryWithoutSize,
         "[?&](?:w|width)=(\\d+)",
         TSizeKind::Width,
         "/a.jpg?w=300&v=2, ?width=, h=, size=, "
         "resize=",
         "/a.jpg?v=2"},
    };
    return rows;
}

// A row with its patterns compiled once for the process.
struct TCompiledRow {
    // Points into the static Rows() vector, so it stays valid for the whole process.
    const TRuleRow* Row;
    std::unique_ptr<TPatternRewrite> Pattern;
    std::unique_ptr<TPatternRewrite> Size;
};

const std::vector<TCompiledRow>& CompiledRows()
{
    // The lambda runs once, under C++ static initialisation, and compiles every row in table
    // order.
    static const std::vector<TCompiledRow> compiled = [] {
        std::vector<TCompiledRow> built;
        for (const TRuleRow& row : Rows())
            built.push_back(
                {&row, std::make_unique<TPatternRewrite>(row.Pattern),
                 row.SizePattern ? std::make_unique<TPatternRewrite>(row.SizePattern) : nullptr});
        return built;
    }();
    return compiled;
}

// What the first row that applies makes of address, without the address itself.
std::vector<std::string> LargerOf(const std::string& address, const TRuleRow*& rule)
{
    // Reused across rows; each successful Match refills it, so Transform sees the groups of the
    // row that matched.
    std::vector<std::string> groups;
    for (const TCompiledRow& compiled : CompiledRows()) {
        if (!compiled.Pattern->Match(address, groups))
            continue;
        std::vector<std::string> made;
        // Template results come first, in table order, then the transform's; a rewrite that fails
        // is simply left out.
        for (const char* replacement : compiled.Row->Templates) {
            std::string out;
            if (compiled.Pattern->Rewrite(address, replacement, out))
                made.push_back(out);
        }
        if (compiled.Row->Transform)
            for (std::string& out : compiled.Row->Transform(groups))
                made.push_back(std::move(out));
        // Results equal to the input count as nothing, so a row that maps an address onto itself
        // does not stop the search and the next row is tried.
        made.erase(std::remove(made.begin(), made.end(), address), made.end());
        if (!made.empty()) {
            // rule is set only on success; when no row applies it keeps its value and the result
            // is empty.
            rule = compiled.Row;
            return made;
        }
    }
    return {};
}

// Rules that name a larger size of a rule's result come before it ("-scaled" of a photon
// source, a WordPress size behind an optimiser); a few steps at most.
constexpr int kMostSteps = 3;

void AddLarger(const std::string& address, int steps, std::vector<TFullSizeCandidate>& out)
{
    const TRuleRow* rule = nullptr;
    const std::vector<std::string> larger = LargerOf(address, rule);
    if (larger.empty())
        return;
    if (steps > 1)
        AddLarger(larger.front(), steps - 1, out);
    for (const std::string& candidate : larger) {
        // An address already added by a deeper step keeps its place and its rule name.
        const bool known = std::any_of(out.begin(), out.end(), [&](const TFullSizeCandidate& c) {
            return c.Url == candidate;
        });
        if (!known)
            out.push_back({candidate, rule->Name});
    }
}

// The groups come from "\d+" captures; more than six digits give 0, which keeps std::stoi within
// int.
int Whole(const std::string& digits)
{
    if (digits.empty() || digits.size() > 6)
        return 0;
    return std::stoi(digits);
}

}  // namespace

// Pictures with a side of zero or less are never reported as smaller.
bool TShownSize::LargerThan(int width, int height) const
{
    if (width <= 0 || height <= 0)
        return false;
    // Both sides known: areas are compared in 64 bits so large sides cannot overflow int; e.g.
    // shown 300x200 makes a 200x200 picture smaller.
    if (Width > 0 && Height > 0)
        return int64_t(width) * height < int64_t(Width) * Height;
    // Only the long side known (Google's s640): the picture is smaller when its longer side is
    // shorter, e.g. 500x400 against 640.
    if (LongSide > 0)
        return std::max(width, height) < LongSide;
    // One side known: smaller when that side is shorter, e.g. Width 640 makes 400x900 smaller.
    return (Width > 0 && width < Width) || (Height > 0 && height < Height);
}

bool TShownSize::Smaller(const TShownSize& other) const
{
    // With one side missing the largest known side is squared: Width 300 counts as 90000 pixels,
    // LongSide 1600 as 2560000.
    const auto area = [](const TShownSize& size) -> int64_t {
        if (size.Width > 0 && size.Height > 0)
            return int64_t(size.Width) * size.Height;
        const int side = std::max({size.Width, size.Height, size.LongSide});
        return int64_t(side) * side;
    };
    return other.Known() && area(*this) < area(other);
}

std::vector<TFullSizeCandidate> FullSizeCandidates(const std::string& address)
{
    std::vector<TFullSizeCandidate> candidates;
    AddLarger(address, kMostSteps, candidates);
    // A chained rewrite may lead back to the input; it is removed here and appended last with an
    // empty rule, so it appears exactly once, at the end, and the result is never empty.
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&](const TFullSizeCandidate& c) { return c.Url == address; }),
                     candidates.end());
    candidates.push_back({address, ""});
    return candidates;
}

std::string FullSizeKey(const std::string& address)
{
    // front() is safe because FullSizeCandidates always holds the input; with no rule the key is
    // the address itself.
    return FullSizeCandidates(address).front().Url;
}

TShownSize ShownSizeOf(const std::string& address)
{
    TShownSize shown;
    std::vector<std::string> groups;
    for (const TCompiledRow& compiled : CompiledRows()) {
        // Only rows with a size pattern are considered, and unlike LargerOf a row counts even if
        // it would make no larger address.
        if (!compiled.Size || !compiled.Pattern->Match(address, groups))
            continue;
        // The first row whose pattern matches decides: if its size pattern then fails, all sizes
        // stay 0 and no later row is tried.
        if (!compiled.Size->Match(address, groups))
            return shown;
        // Missing groups read as "" and so as 0; e.g. ".../photo-300x200.jpg" under the wordpress
        // row gives Width 300 and Height 200.
        const int first = Whole(groups.size() > 1 ? groups[1] : "");
        const int second = Whole(groups.size() > 2 ? groups[2] : "");
        switch (compiled.Row->SizeKind) {
        case TSizeKind::WidthHeight:
            shown.Width = first;
            shown.Height = second;
            break;
        case TSizeKind::Width:
            shown.Width = first;
            break;
        case TSizeKind::LongSide:
            shown.LongSide = first;
            break;
        case TSizeKind::None:
            break;
        }
        return shown;
    }
    return shown;
}

const std::vector<TFullSizeRuleInfo>& FullSizeRuleTable()
{
    // Built once from Rows() in the same order, so the listing follows the order in which LargerOf
    // tries the rules.
    static const std::vector<TFullSizeRuleInfo> table = [] {
        std::vector<TFullSizeRuleInfo> rows;
        for (const TRuleRow& row : Rows())
            rows.push_back({row.Name, row.Example, row.Becomes});
        return rows;
    }();
    return table;
}
