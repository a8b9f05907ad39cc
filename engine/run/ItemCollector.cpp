#include "engine/run/PageReader.h"

#include "engine/item/ItemText.h"
#include "engine/page/MarkupScan.h"
#include "engine/page/PageCharset.h"
#include "platform/HttpClient.h"

void TPageReader::ReadItemPage()
{
    Log("正在读取链接...");
    std::string page;
    if (!FetchLogged(Url, "读取链接出错：", page))
        return;
    Log("读取链接成功.");
    // Relative addresses of the page resolve against where its redirects ended.
    PageUrl = Http->EffectiveUrl();
    const std::string charset = PageCharset(page);
    ItemTitle = PageTextAsUtf8(ItemTitleOf(page, charset), charset);
    ItemId = ItemIdOf(page, PageUrl);
    Log("宝贝ID:" + PageTextAsUtf8(ItemId, charset) + ", 宝贝名称:" + ItemTitle);
    Log("准备下载图片...");
    CollectMainPictures(page);

    // A page that holds its description itself serves when the description address fails.
    const auto collectInlineDescription = [&] {
        const std::string description = InlineDescription(page);
        if (description.empty())
            return;
        Log("改用页面内的宝贝描述,正在下载宝贝描述图片...");
        CollectDescPictures(description, PageUrl);
    };
    const TSettings& settings = Settings();
    const std::string descUrl =
        DescAddressOf(page, settings.DescPrefix, settings.DescShortPrefix, PageUrl);
    if (descUrl.empty()) {
        Log("没有分析到宝贝描述链接.");
        collectInlineDescription();
        return;
    }
    Log("正在读取宝贝描述...");
    std::string description;
    if (!FetchLogged(descUrl, "读取描述出错：", description)) {
        collectInlineDescription();
        return;
    }
    Log("读取宝贝描述成功,正在下载宝贝描述图片...");
    // Description servers answer with a script, var desc='...';, or with the HTML itself.
    CollectDescPictures(ScriptStringDocument(description), Http->EffectiveUrl());
}
