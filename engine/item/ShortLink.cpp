#include "engine/item/ShortLink.h"

#include "engine/item/SharedAddress.h"

namespace {

constexpr const char* kNoItemBehind = "短链接没有指向宝贝页面";

}  // namespace

TResult<std::string> FollowShortLink(ICollectorHost& host, const std::string& url)
{
    host.Log("正在读取短链接...");
    const TResult<TFetchedText> fetched = host.FetchLogged(url, "读取链接出错：");
    if (!fetched)
        return Unexpected(fetched.Error());
    const std::string& page = fetched.Value().body;
    const std::string& finalUrl = fetched.Value().finalUrl;
    // Sent on to the item page and from there to the login: the login names the item.
    std::string itemUrl =
        IsKnownItemAddress(finalUrl) ? PcItemAddress(finalUrl) : ItemAfterLogin(finalUrl);
    if (itemUrl.empty())
        itemUrl = ItemAddressInShortLinkPage(page);
    if (itemUrl.empty()) {
        host.PageNotRead(kNoItemBehind);
        return Failed(kNoItemBehind);
    }
    host.Log("短链接指向 " + itemUrl);
    return itemUrl;
}
