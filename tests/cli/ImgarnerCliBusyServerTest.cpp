// The command line end to end against Debian's nginx limiting its clients: every picture of
// the page arrives, byte for byte, and the run says so.
#include "CliProcess.h"
#include "HttpTestEnvironment.h"
#include "NginxServer.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Sixty pictures on one page, far more than the four connections or the burst of five that the two
// models below let through at once.
constexpr int kPictures = 60;

std::string NameOf(int i)
{
    return "p" + std::to_string(i) + ".jpg";
}

std::string PictureOf(int i)
{
    // Each picture differs in length and filler letter, so a truncated or swapped file fails the
    // byte comparison. Picture 0 carries 200 'a's and picture 1 carries 237 'b's. Picture 26
    // repeats the letter 'a' but with 1162 bytes of filler.
    return "\xFF\xD8\xFF\xE0 picture " + std::string(200 + i * 37, static_cast<char>('a' + i % 26));
}

TEST(ImgarnerCliBusyServer, EveryPictureArrivesFromAServerThatTurnsRequestsAway)
{
    if (!TNginxServer::Installed())
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    ClearProxyEnvironment();
    TTempFolder site;
    std::string page = "<html><body>\n";
    for (int i = 0; i < kPictures; ++i) {
        WriteBytes(site / NameOf(i), PictureOf(i));
        page += "<img src=\"" + NameOf(i) + "\">\n";
    }
    WriteBytes(site / "index.html", page + "</body></html>");

    const std::string zones = "  limit_conn_zone $binary_remote_addr zone=conn:1m;\n"
                              "  limit_req_zone $binary_remote_addr zone=req:1m rate=20r/s;\n";
    const struct {
        const char* name;
        std::string serverLines;
    } models[] = {
        {"4 at once, 503 beyond", "    limit_conn conn 4;\n    limit_conn_status 503;\n"},
        {"20 a second, 429 with Retry-After beyond",
         "    limit_req zone=req burst=5 nodelay;\n    limit_req_status 429;\n"
         "    add_header Retry-After 1 always;\n"},
    };
    // Each model gets its own server and its own output folder, so one model's access log and
    // files never count toward the other model's checks.
    for (const auto& model : models) {
        SCOPED_TRACE(model.name);
        TNginxServer server(TNginxServer::TConfig::Serving(site.Path(), zones, model.serverLines,
                                                            DelayedFileLines(20)));
        TTempFolder out;

        const TCliResult result = RunCli({server.Url("/index.html"), out.Path()}, out.Path());

        EXPECT_EQ(result.status, 0) << result.out << result.err;
        for (int i = 0; i < kPictures; ++i)
            EXPECT_EQ(ReadBytes(out / NameOf(i)), PictureOf(i)) << NameOf(i);
        EXPECT_NE(result.out.find("已保存 " + std::to_string(kPictures) + " 张图片，失败 0 张"),
                  std::string::npos)
            << result.out;
        // The server did turn requests away: the busy path is what ran.
        std::istringstream log(server.AccessLog());
        int busy = 0;
        // The log is read as whitespace-separated pairs, status first, so each request's line must
        // hold exactly those two fields for the count to stay aligned. Every 503 or 429 adds one.
        for (std::string status, connection; log >> status >> connection;)
            busy += status == "503" || status == "429";
        EXPECT_GT(busy, 0);
    }
}

}  // namespace
