/*
 * Runs the page's script through the host only when rendering is wanted, and only after a
 * successful render does it replace page with the rendered markup and report the final address. It
 * returns only web-scheme picture addresses. On a failed or cancelled render, page and renderedUrl
 * stay untouched and the result is empty.
 */
#include "engine/page/PageRendering.h"

#include "engine/page/RenderedPage.h"
#include "platform/UrlParts.h"

std::vector<std::string> RenderInPlace(ICollectorHost& host, const std::string& pageUrl,
                                       std::string& page, std::string* renderedUrl)
{
    if (!host.RenderWanted())
        return {};
    host.Log("正在运行网页脚本...");
    TResult<TRenderedPage> result = host.RenderPage(pageUrl);
    if (!result) {
        // A cancelled run ends quietly; only a real helper failure is logged, and the caller then
        // reads the fetched source.
        if (!host.Cancelled())
            host.Log("运行网页脚本出错：" + result.Error().reason + "，改为读取网页源码");
        return {};
    }
    TRenderedPage rendered = std::move(result).Value();
    host.Log("网页脚本运行完毕，滚动 " + std::to_string(rendered.Screens) + " 屏，看到 " +
             std::to_string(rendered.Pictures.size()) + " 个图片地址");
    page = std::move(rendered.Html);
    // An empty final address from the helper leaves the caller's renderedUrl as it was.
    if (renderedUrl != nullptr && !rendered.PageUrl.empty())
        *renderedUrl = rendered.PageUrl;
    std::vector<std::string> pictures;
    for (std::string& address : rendered.Pictures) {
        // Addresses failing HasWebScheme are dropped here, so the logged count can be larger than
        // the returned one.
        if (HasWebScheme(address))
            pictures.push_back(std::move(address));
    }
    return pictures;
}
