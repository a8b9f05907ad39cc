/*
 * Serves the same 300 generated pictures from nginx under four protective setups: no limits, a
 * connection cap answering 503, a request rate with a burst answering 429 with Retry-After, and a
 * queueing request rate. Under each setup the engine must save every picture byte for byte. Each
 * setup gets its own server, saved folder and engine. The count of busy answers and of distinct
 * connections, read from the access log, is only printed.
 */
#include "engine/download/PictureDownload.h"

#include "NginxServer.h"
#include "TempFolder.h"
#include "TestHttpServer.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

namespace {

using namespace std::chrono;

constexpr int kPictures = 300;

// The same pictures for every model: varied sizes, bytes that show any mix-up.
std::vector<std::string> MakePictures()
{
    // A fixed seed gives every setup and every run identical bytes, since mt19937's sequence is
    // fixed by the standard.
    std::mt19937 random(7);
    std::vector<std::string> pictures;
    for (int i = 0; i < kPictures; ++i) {
        // Bodies range from 1000 to 30999 bytes before PictureBytes wraps them.
        std::string bytes(1000 + random() % 30000, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        pictures.push_back(PictureBytes(bytes));
    }
    return pictures;
}

std::string NameOf(int i)
{
    return "p" + std::to_string(i) + ".jpg";
}

struct TServed {
    int busy = 0;
    size_t connections = 0;
};

// Reads the log as whitespace-separated pairs, status then connection, and stops at the first
// incomplete pair.
TServed ReadAccessLog(const std::string& log)
{
    TServed served;
    std::istringstream lines(log);
    std::set<std::string> connections;
    std::string status, connection;
    while (lines >> status >> connection) {
        // The bool adds 1 for each 429 or 503 answer.
        served.busy += status == "429" || status == "503";
        connections.insert(connection);
    }
    served.connections = connections.size();
    return served;
}

// Every picture arrives whole under each way a server may protect itself; none is lost to
// a busy answer. What the server turned away is printed, not asserted: it depends on load.
TEST(DownloadServerModels, EveryPictureArrives)
{
    if (!TNginxServer::Installed())
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    const auto pictures = MakePictures();
    TTempFolder site;
    for (int i = 0; i < kPictures; ++i)
        WriteBytes(site / NameOf(i), pictures[i]);

    // Both zones are keyed by client address, so all of the engine's requests share one connection
    // count and one rate.
    const std::string zones = "  limit_conn_zone $binary_remote_addr zone=conn:1m;\n"
                              "  limit_req_zone $binary_remote_addr zone=req:1m rate=100r/s;\n";
    const struct {
        const char* name;
        std::string serverLines;
    } models[] = {
        {"no limits", ""},
        {"limit_conn 32, 503", "    limit_conn conn 32;\n    limit_conn_status 503;\n"},
        {"limit_req 100 r/s burst 50, 429 with Retry-After",
         "    limit_req zone=req burst=50 nodelay;\n    limit_req_status 429;\n"
         "    add_header Retry-After 1 always;\n"},
        {"limit_req 100 r/s queueing", "    limit_req zone=req burst=50;\n"},
    };
    for (const auto& model : models) {
        SCOPED_TRACE(model.name);
        TNginxServer server(TNginxServer::TConfig::Serving(site.Path(), zones, model.serverLines,
                                                            DelayedFileLines(50)));
        TTempFolder saved;
        TTestEngine run;
        const auto collection = run.NewRun();
        for (int i = 0; i < kPictures; ++i) {
            auto task = std::make_unique<TPictureDownload>(collection);
            task->SetSavePath(saved / NameOf(i));
            task->SetUrl(server.Url("/" + NameOf(i)));
            TPictureDownload::Start(std::move(task));
        }
        // A timeout ends the whole test, skipping the setups still to come.
        ASSERT_TRUE(run.WaitForTasks(minutes(5)));

        EXPECT_EQ(run.Counters().PicDone.load(), kPictures);
        const auto files = FolderContents(saved.Path());
        EXPECT_EQ(files.size(), static_cast<size_t>(kPictures));
        // A picture counts only if a file of its name exists and holds exactly the served bytes,
        // so a right file count alone cannot pass.
        int intact = 0;
        for (int i = 0; i < kPictures; ++i) {
            const auto found = files.find(NameOf(i));
            intact += found != files.end() && found->second == pictures[i];
        }
        EXPECT_EQ(intact, kPictures);
        const TServed served = ReadAccessLog(server.AccessLog());
        std::printf("%-50s busy answers %4d, connections %4zu\n", model.name, served.busy,
                    served.connections);
    }
}

}  // namespace
