#include "engine/run/StartAddress.h"

#include "engine/item/SharedAddress.h"
#include "platform/AsciiText.h"
#include "platform/UrlParts.h"

#include <algorithm>

TResult<std::string> CheckUrl(const std::string& text, const TSettings& settings)
{
    const std::string url = Trimmed(text);
    if (url.empty())
        return Failed("no address");
    const bool plain = std::none_of(url.begin(), url.end(), [](char c) {
        return IsTrimmable(c) || !IsAsciiByte(c);
    });
    // A text that begins with a scheme is an address of its own, not a share text.
    const size_t mark = SchemeMark(url);
    if (plain && mark != std::string::npos) {
        if (IsWebAddress(url))
            return PcItemAddress(LowerAscii(url.substr(0, mark)) + url.substr(mark), settings);
        return Failed("only http:// and https:// addresses");
    }
    // A share text as pasted from the marketplace's app: the address inside it.
    const std::string shared = FirstWebAddress(url);
    if (!shared.empty())
        return PcItemAddress(shared, settings);
    return Failed("only http:// and https:// addresses");
}

bool IsItemPageAddress(const std::string& url, const TSettings& settings)
{
    return HasHost(url, settings.ItemHost) || HasHost(url, settings.MallHost);
}
