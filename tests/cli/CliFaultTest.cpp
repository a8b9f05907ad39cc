// Item pages whose addresses are not whole, not http or not requestable: every run of the
// built imgarner-cli ends with its closing line, and a Ctrl-C during it ends it at once.
#include "CliProcess.h"
#include "TempFolder.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <string>
#include <vector>

namespace {

// Answer matches this target exactly; any other query is not the item page.
const char* const kItemTarget = "/item.htm?id=7";
// Stands for the server's origin in a case's markup; "{//}" for it without its scheme.
const std::string kOrigin = "{O}";
// Replaced by the origin from its "//" on, which makes the address protocol-relative.
const std::string kSchemeless = "{//}";

// Replaces every match. The search resumes after the inserted text, so a replacement that contains
// `from` is not rescanned.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

// One item page and its description; pictures under /held/ are answered only at the end.
class TFaultSite {
public:
    // Members are initialised in declaration order. release_ is declared before server_, so the
    // shared future exists before the server starts answering.
    TFaultSite(std::string thumbnails, std::string description)
        : thumbnails_(std::move(thumbnails)),
          description_(std::move(description)),
          release_(released_.get_future().share()),
          server_([this](const TRecordedRequest& request) { return Answer(request); })
    {
    }
    // Releases held answers in the destructor body, before the members go. Waiting server threads
    // then return, and server_ can stop.
    ~TFaultSite() { Release(); }

    // The page is asked for under the item host, not the server's origin. Relative thumbnails
    // therefore resolve against that host, as the first case's log shows.
    std::string Url() const { return "http://" + std::string(kItemHost) + kItemTarget; }
    std::string Origin() const { return server_.Origin(); }
    int Requests() const { return static_cast<int>(server_.Requests().size()); }
    // The exchange lets only the first call set the promise; a second set_value on it would throw.
    void Release()
    {
        if (!releasedOnce_.exchange(true))
            released_.set_value();
    }

private:
    std::string Filled(const std::string& text) const
    {
        const std::string origin = server_.Origin();
        return Replaced(Replaced(text, kOrigin, origin), kSchemeless,
                        origin.substr(origin.find("//")));
    }

    // The item page carries item id 7, the thumbnails and a script naming the description's
    // address on the server. Any .jpg is answered with picture bytes; anything else gets Not
    // Found.
    TScriptedResponse Answer(const TRecordedRequest& request)
    {
        if (request.target == kItemTarget)
            return TScriptedResponse::Ok(
                "<input type=\"hidden\" name=\"item_id\" value=\"7\" />\n" + Filled(thumbnails_) +
                "<script>var g={\"apiItemDesc\":\"" + server_.Origin() + "/desc.js\"};</script>");
        if (request.target == "/desc.js")
            return TScriptedResponse::Ok("var desc='" + Filled(description_) + "';");
        // A held picture waits for Release, then falls through to the .jpg answer below.
        if (request.target.rfind("/held/", 0) == 0)
            release_.wait();
        // The size check keeps compare from starting before the text for targets shorter than
        // ".jpg".
        if (request.target.size() > 4 &&
            request.target.compare(request.target.size() - 4, 4, ".jpg") == 0)
            return TScriptedResponse::Ok(PictureBytes("picture " + request.target),
                                         "image/jpeg");
        return TScriptedResponse::NotFound();
    }

    const std::string thumbnails_;
    const std::string description_;
    std::promise<void> released_;
    std::atomic<bool> releasedOnce_{false};
    std::shared_future<void> release_;
    TTestHttpServer server_;
    // Declared last because it needs server_'s port, so server_ must already be built.
    TItemHostAt itemHost_{server_.Port()};
};

// Markup for one thumbnail. The logs expect each 40x40 name asked for as its 310x310 version.
std::string Thumbnail(const std::string& source)
{
    return "<div class=\"tb-pic tb-s40\"><img src=\"" + source + "\"></div>\n";
}

struct TFaultCase {
    const char* name;
    std::string thumbnails;
    std::string description;
    std::vector<std::string> logged;  // lines the log holds, {O} for the origin
    // The log line that ends the run, with its saved and failed counts.
    std::string closing;
    // The exit status: 0 when nothing failed, 1 when a picture failed.
    int status;
};

const std::vector<TFaultCase>& FaultCases()
{
    // Built once on first use. The first case's base comes after the thumbnails yet still applies
    // to "b_40x40.jpg". Its description picture is the third of the three saved.
    static const std::vector<TFaultCase> cases = {
        {"relative thumbnails, and a base for them",
         Thumbnail("/t/a_40x40.jpg") + Thumbnail("b_40x40.jpg") + "<base href=\"/sub/\">",
         "<img src=\"/d/1.jpg\">",
         // Resolved against the item page's own address.
         {"http://item.taobao.com/t/a_310x310.jpg --> 7_1.jpg 下载中...",
          "http://item.taobao.com/sub/b_310x310.jpg --> 7_2.jpg 下载中..."},
         "已保存 3 张图片，失败 0 张",
         0},
        {"protocol-relative thumbnails", Thumbnail("{//}/t/c_40x40.jpg"),
         "<img src=\"{//}/d/2.jpg\">",
         {"{O}/t/c_310x310.jpg --> 7_1.jpg 下载中...", "{O}/d/2.jpg --> 7_desc_1.jpg 下载中..."},
         "已保存 2 张图片，失败 0 张",
         0},
        {"data: and javascript: description pictures", Thumbnail("{O}/t/e_40x40.jpg"),
         "<img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\"><img src=\"javascript:void(0)\">"
         "<img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\"><img src=\"{O}/d/3.jpg\">",
         {"data:image/gif;base64,R0lGODlhAQABAAAAACw= 不是 http 或 https 图片地址，跳过",
          "javascript:void(0) 不是 http 或 https 图片地址，跳过",
          "{O}/d/3.jpg --> 7_desc_1.jpg 下载中..."},
         "已保存 2 张图片，失败 0 张",
         0},
        {"an address libcurl refuses", Thumbnail("http://[::1/t/f_40x40.jpg"),
         "<img src=\"{O}/d/4.jpg\">",
         {"http://[::1/t/f_310x310.jpg --> 7_1.jpg 下载中..."},
         "已保存 1 张图片，失败 1 张",
         1},
    };
    return cases;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(CliFault, EveryRunEndsWithItsClosingLine)
{
    for (const TFaultCase& c : FaultCases()) {
        SCOPED_TRACE(c.name);
        TFaultSite site(c.thumbnails, c.description);
        TTempFolder temp;
        // Runs the built program on the item page, saving to "out" under the temporary folder.
        const TCliResult result = RunCli({site.Url(), "out"}, temp.Path());

        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        const std::vector<std::string> lines = LogTexts(result.out);
        EXPECT_TRUE(Has(lines, c.closing)) << result.out;
        for (const std::string& line : c.logged)
            EXPECT_TRUE(Has(lines, Replaced(line, kOrigin, site.Origin()))) << line;
        // A skipped address is named once, never started and never counted.
        const auto named = [](const std::vector<std::string>& texts, const char* start) {
            return std::count_if(texts.begin(), texts.end(), [&](const std::string& text) {
                return text.rfind(start, 0) == 0;
            });
        };
        // The description holds the same data: picture twice, but the expected lines name it once.
        // The log must therefore name each skipped address only once per address.
        for (const char* scheme : {"data:", "javascript:"})
            EXPECT_EQ(named(lines, scheme), named(c.logged, scheme)) << scheme;
        // A refused address fails once, with libcurl's reason, and is asked for never again.
        const auto refused = named(lines, "http://[::1/t/f_310x310.jpg 下载失败：");
        // The libcurl-refused thumbnail gets exactly one failure line in the failing case and none
        // in the others.
        EXPECT_EQ(refused, c.status == 0 ? 0 : 1) << result.out;
    }
}

// A picture held by the server keeps each run going till the signal comes.
TEST(CliFault, ACtrlCDuringEachEndsItWithinASecond)
{
    for (const TFaultCase& c : FaultCases()) {
        SCOPED_TRACE(c.name);
        // The held picture is appended to each case's description, so every run stays in its
        // download until the signal.
        TFaultSite site(c.thumbnails, c.description + "<img src=\"{O}/held/5.jpg\">");
        TTempFolder temp;
        TCliChild child({site.Url(), "out"}, temp.Path());

        // Waits until the held picture's start is logged, so the signal lands during a download.
        ASSERT_TRUE(child.ReadOutUntil("/held/5.jpg --> "));
        child.Signal(SIGINT);
        const auto signalled = std::chrono::steady_clock::now();
        const TCliResult result = child.Wait();
        const auto took = std::chrono::steady_clock::now() - signalled;
        // Release comes only after Wait, so the held request stays blocked until the program has
        // ended.
        site.Release();

        EXPECT_LT(took, std::chrono::seconds(1));
        // 130 is 128 plus SIGINT's number, the usual status for a run ended by Ctrl-C.
        EXPECT_EQ(result.status, 130) << result.out << result.err;
        EXPECT_NE(result.err.find("已中断，"), std::string::npos) << result.err;
    }
}

}  // namespace
