#include "engine/run/StartAddress.h"

#include "engine/item/SharedAddress.h"
#include "platform/AsciiText.h"
#include "platform/UrlParts.h"

#include <algorithm>

TCheckedUrl CheckUrl(const std::string& text)
{
    TCheckedUrl checked;
    const std::string url = Trimmed(text);
    if (url.empty()) {
        checked.Error = "no address";
        return checked;
    }
    const bool plain = std::none_of(url.begin(), url.end(), [](char c) {
        return IsTrimmable(c) || !IsAsciiByte(c);
    });
    // A text that begins with a scheme is an address of its own, not a share text.
    const size_t mark = SchemeMark(url);
    if (plain && mark != std::string::npos) {
        if (IsWebAddress(url))
            checked.Url = PcItemAddress(LowerAscii(url.substr(0, mark)) + url.substr(mark));
        else
            checked.Error = "only http:// and https:// addresses";
        return checked;
    }
    // A share text as pasted from the marketplace's app: the address inside it.
    const std::string shared = FirstWebAddress(url);
    if (!shared.empty()) {
        checked.Url = PcItemAddress(shared);
        return checked;
    }
    checked.Error = "only http:// and https:// addresses";
    return checked;
}

bool IsItemPageAddress(const std::string& url, const TSettings& settings)
{
    return HasHost(url, settings.ItemHost) || HasHost(url, settings.MallHost);
}
