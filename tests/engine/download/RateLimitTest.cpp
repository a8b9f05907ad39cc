#include "engine/download/PictureDownload.h"
#include "PartFiles.h"

#include "platform/FileSystem.h"
#include "platform/HttpClient.h"
#include "TempFolder.h"
#include "TestHttpServer.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using namespace std::chrono;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "picture bytes";

bool HasBodyInPart(const std::string& folder)
{
    for (const auto& [name, bytes] : FolderContents(folder))
        if (IsPartFileName(name) && !bytes.empty())
            return true;
    return false;
}

// The rate holds the pictures of the whole run together: one picture or two halves take
// about the same time. Meanwhile the transfer loop they share is never held: requests to
// another server, not under the rate, one after another, each a few turns of the loop, have
// all been answered while most of the pictures' bytes are still to come.
TEST(RateLimit, PicturesComeAtTheRunsRateWithoutHoldingTheirLoop)
{
    constexpr int64_t kRate = 10 * 1024;
    constexpr size_t kRunBytes = 40 * 1024;  // four seconds at the rate
    const struct {
        const char* name;
        int pictures;
    } cases[] = {{"one picture", 1}, {"two pictures at once", 2}};
    constexpr int kOtherRequests = 10;
    TTestHttpServer other([](const TRecordedRequest&) { return TScriptedResponse::Ok("ok"); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = kPng + std::string(kRunBytes / c.pictures, 'r');
        TTestHttpServer limited(
            [&](const TRecordedRequest&) { return TScriptedResponse::Ok(body, "image/png"); });
        TTempFolder folder;
        TSettings settings = FastTestSettings();
        settings.Requests.BytesPerSecond = kRate;
        TTestEngine run(settings);
        const auto collection = run.NewRun();
        const auto started = steady_clock::now();
        for (int i = 0; i < c.pictures; ++i)
            StartDownload(collection, limited.Url("/" + std::to_string(i) + ".png"),
                          folder / (std::to_string(i) + ".png"));
        ASSERT_TRUE(run.Ui().ServeUntil([&] { return HasBodyInPart(folder.Path()); },
                                        seconds(20)));

        THttpClient client(run.Network().Loop, 20000);
        for (int i = 0; i < kOtherRequests; ++i) {
            const TResult<std::string, THttpError> got =
                client.Get(other.Url("/" + std::to_string(i)));
            ASSERT_TRUE(got) << got.Error().message;
        }
        // Read on the loop as the answers came: far from all of the pictures yet.
        EXPECT_LT(run.Counters().BytesReceived.load(), static_cast<int64_t>(kRunBytes / 2));

        ASSERT_TRUE(run.WaitForTasks(seconds(60)));
        const auto took = duration_cast<milliseconds>(steady_clock::now() - started);
        EXPECT_EQ(run.Counters().PicDone.load(), c.pictures);
        for (int i = 0; i < c.pictures; ++i)
            EXPECT_EQ(ReadBytes(folder / (std::to_string(i) + ".png")), body);
        // Less the rate's first tenth of a second of credit, and a margin.
        EXPECT_GE(took.count(), static_cast<long>(kRunBytes * 1000 / kRate) - 400);
        std::printf("%s: %zu bytes at %lld bytes/s took %lld ms\n", c.name, kRunBytes,
                    static_cast<long long>(kRate), static_cast<long long>(took.count()));
    }
}

}  // namespace
