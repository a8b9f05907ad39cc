/*
 * Reads an item page: its title and number are logged, its main pictures collected, then the
 * description address found in the page is fetched and its pictures collected; a missing
 * description address or a failed fetch ends the reading with a log line.
 */
#include "utReadItemThr.h"

#include "utItemText.h"

void TReadItemThr::ReadItemPage()
{
    Log("正在读取链接...");
    std::string page;
    if (!FetchLogged(Url, "读取链接出错：", page))
        return;
    Log("读取链接成功.");
    ItemTitle = ItemTitleOf(page);
    ItemId = ItemIdOf(page);
    Log("宝贝ID:" + ItemId + ", 宝贝名称:" + ItemTitle);
    Log("准备下载图片...");
    CollectMainPictures(page);

    const TSettings& settings = Settings();
    const std::string descUrl = DescAddressOf(page, settings.DescPrefix, settings.DescShortPrefix);
    if (descUrl.empty()) {
        Log("没有分析到宝贝描述链接.");
        return;
    }
    Log("正在读取宝贝描述...");
    std::string description;
    if (!FetchLogged(descUrl, "读取描述出错：", description))
        return;
    Log("读取宝贝描述成功,正在下载宝贝描述图片...");
    CollectDescPictures(description, descUrl);
}
