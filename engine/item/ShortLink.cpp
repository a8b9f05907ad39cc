#include "engine/item/ShortLink.h"

#include "engine/item/SharedAddress.h"

bool FollowShortLink(ICollectorHost& host, const std::string& url, std::string& itemUrl)
{
    host.Log("正在读取短链接...");
    std::string page;
    std::string finalUrl;
    if (!host.FetchLogged(url, "读取链接出错：", page, finalUrl))
        return false;
    // Sent on to the item page and from there to the login: the login names the item.
    const TSettings& settings = host.Settings();
    itemUrl = IsKnownItemAddress(finalUrl, settings) ? PcItemAddress(finalUrl, settings)
                                                     : ItemAfterLogin(finalUrl, settings);
    if (itemUrl.empty())
        itemUrl = ItemAddressInShortLinkPage(page, settings);
    if (itemUrl.empty()) {
        host.PageNotRead("短链接没有指向宝贝页面");
        return false;
    }
    host.Log("短链接指向 " + itemUrl);
    return true;
}
