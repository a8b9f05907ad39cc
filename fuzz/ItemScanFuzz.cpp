// Any bytes as an item page and as its description: every rule that reads them.
#include "engine/item/ItemText.h"
#include "engine/item/SharedAddress.h"
#include "engine/item/TodayItemPage.h"
#include "engine/page/MarkupScan.h"
#include "engine/page/PageCharset.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The libFuzzer entry point. Each input goes to every item-page reader and each result is
// discarded, so only crashes, sanitizer reports and hangs surface.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The copy keeps embedded zero bytes.
    const std::string page(reinterpret_cast<const char*>(data), size);
    const std::string pageUrl = "http://item.example/item.htm?id=12345";
    // The charset declared by the input itself drives the title conversion.
    const std::string charset = PageCharset(page);
    (void)PageTextAsUtf8(ItemTitleOf(page, charset), charset);
    (void)ItemIdOf(page, pageUrl);
    (void)DescAddressOf(page, "http://dsc.example", "http://dsc", pageUrl);
    (void)MainPictureAddress(page);
    (void)MainPictureCandidates(page);
    (void)ThumbnailListAddresses(page, pageUrl);
    (void)InlineDescription(page);
    (void)DescPictureAddress(page, "http://dsc.example/i/desc.htm");
    (void)ScriptStringDocument(page);
    (void)LargePictureAddress(page);
    (void)ReadTodayItemPage(page, "https://item.taobao.com/item.htm?id=1");
    (void)IsLoginPage(pageUrl, page);
    // The settings come from the build and are the same for every input.
    const TSettings settings = TSettings::FromBuild();
    (void)SharedAddress(page, settings);
    (void)ItemAddressInShortLinkPage(page, settings);
    (void)ItemAfterLogin(page, settings);
    // libFuzzer expects 0 here.
    return 0;
}
