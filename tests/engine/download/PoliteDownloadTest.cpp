#include "engine/download/PictureDownload.h"
#include "PartFiles.h"

#include "platform/FileSystem.h"
#include "HttpTestEnvironment.h"
#include "TempFolder.h"
#include "TestCertificates.h"
#include "TestHttpServer.h"
#include "NginxServer.h"
#include "TestTlsNginx.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono;
using TAnswers = std::vector<TScriptedResponse>;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "picture bytes";

TTestHttpServer ServerAnswering(TAnswers answers)
{
    auto served = std::make_shared<std::atomic<size_t>>(0);
    return TTestHttpServer([answers = std::move(answers), served](const TRecordedRequest&) {
        const size_t n = (*served)++;
        return answers[std::min(n, answers.size() - 1)];
    });
}

// The reason the run logged for its one failed picture; "" when none failed.
std::string FailureReason(TTestEngine& run, const std::string& url)
{
    const std::string prefix = url + " 下载失败：";
    for (const std::string& line : run.Window().lines) {
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    }
    return "";
}

// Answers that asking again would not change end the picture at once with the status line;
// the others are asked again: three attempts, or a busy server's patience.
TEST(PoliteDownload, PermanentAnswersEndAtOnceTransientOnesAreAskedAgain)
{
    const struct {
        int status;
        int gets;
    } cases[] = {
        {400, 1}, {401, 1}, {403, 1}, {404, 1}, {405, 1}, {410, 1}, {414, 1}, {451, 1},
        {408, 3}, {425, 3}, {500, 3}, {502, 3}, {504, 3},
        {429, 4}, {503, 4},  // busy: the patience of four answers set below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const std::string statusLine = "HTTP/1.1 " + std::to_string(c.status) + " Because";
        TTestHttpServer server =
            ServerAnswering({TScriptedResponse::Status(c.status, "Because", "no")});
        TTempFolder folder;
        TSettings settings = FastTestSettings();
        settings.Download.BusyPatienceAnswers = 4;
        TTestEngine run(settings);
        StartDownload(run.NewRun(), server.Url("/pic.png"), folder / "pic.png");
        ASSERT_TRUE(run.WaitForTasks());
        EXPECT_EQ(server.CountRequests("/pic.png"), c.gets);
        EXPECT_EQ(run.Counters().PicFailed.load(), 1);
        EXPECT_EQ(FailureReason(run, server.Url("/pic.png")), statusLine);
        EXPECT_TRUE(FolderContents(folder.Path()).empty());
    }
}

// A certificate no one vouches for is refused at the first connection, not three times.
TEST(PoliteDownload, ARefusedCertificateEndsThePictureAtOnce)
{
    const TTestCertificates& files = TTestCertificates::Get();
    TScopedEnv trust("SSL_CERT_FILE", files.otherCaFile);
    TTestServerOptions tls;
    tls.certificateFile = files.serverCertFile;
    tls.keyFile = files.serverKeyFile;
    TTestHttpServer server([](const TRecordedRequest&) { return TScriptedResponse::Ok(kPng); },
                           tls);
    TTempFolder folder;
    TTestEngine run;
    StartDownload(run.NewRun(), server.Url("/pic.png"), folder / "pic.png");
    ASSERT_TRUE(run.WaitForTasks());
    EXPECT_EQ(server.AcceptedConnections(), 1);
    EXPECT_EQ(run.Counters().PicFailed.load(), 1);
    EXPECT_EQ(FailureReason(run, server.Url("/pic.png")).rfind("TLS failure: ", 0), 0u);
}

// The bytes decide: an error page or a cut signature is no picture, whatever its type says.
TEST(PoliteDownload, OnlyPicturesAreSaved)
{
    const std::string page = "<!DOCTYPE html><html><body>" + std::string(1200, '.') + "</html>";
    const std::string svg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                            "width=\"1\" height=\"1\"/>";
    const std::string bigPage = "<html>" + std::string(300000, ' ') + "</html>";
    // A login page answered in place of the picture, its icon drawn inline.
    const std::string login = "<!DOCTYPE html><html><body><svg viewBox=\"0 0 1 1\"></svg>";
    const std::string loginPage = login + std::string(1234 - login.size() - 7, '.') + "</html>";
    const std::string bmText = "BM" + std::string(1232, 'x');
    const struct {
        const char* name;
        TScriptedResponse answer;
        std::string reason;  // "" when saved
    } cases[] = {
        {"an HTML page", TScriptedResponse::Ok(page),
         "not a picture (text/html, 1,234 bytes)"},
        {"an HTML page of no length given", TScriptedResponse{"HTTP/1.1 200 OK\r\n"
                                                              "Connection: close\r\n\r\n" + page},
         "not a picture (no type, 1,234 bytes)"},
        {"a PNG signature cut short", TScriptedResponse::Ok("\x89PNG", "image/png"),
         "not a picture (image/png, 4 bytes)"},
        {"a long page given up early", TScriptedResponse::Ok(bigPage, "text/html; charset=utf-8"),
         "not a picture (text/html, 300,013 bytes)"},
        {"an HTML page with an inline svg", TScriptedResponse::Ok(loginPage),
         "not a picture (text/html, 1,234 bytes)"},
        {"a text opening with BM", TScriptedResponse::Ok(bmText, "text/html"),
         "not a picture (text/html, 1,234 bytes)"},
        {"SVG text", TScriptedResponse::Ok(svg, "image/svg+xml"), ""},
        {"a PNG called text", TScriptedResponse::Ok(kPng, "text/plain"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestHttpServer server = ServerAnswering({c.answer});
        TTempFolder folder;
        TTestEngine run;
        StartDownload(run.NewRun(), server.Url("/pic.png"), folder / "pic.png");
        ASSERT_TRUE(run.WaitForTasks());
        EXPECT_EQ(server.CountRequests("/pic.png"), 1);
        EXPECT_EQ(FailureReason(run, server.Url("/pic.png")), c.reason);
        if (c.reason.empty())
            EXPECT_EQ(FolderContents(folder.Path()).size(), 1u);
        else
            EXPECT_TRUE(FolderContents(folder.Path()).empty());
    }
}

TEST(PoliteDownload, RequestHeadersAsTheyArrive)
{
    const struct {
        const char* name;
        std::string referer;  // the setting
        std::string sent;     // what arrives; "page" for the run's page address
    } cases[] = {
        {"no referer", "", ""},
        {"a referer address", "http://example.test/from", "http://example.test/from"},
        {"the page as referer", TSettings::kRefererPage, "page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestHttpServer server = ServerAnswering({TScriptedResponse::Ok(kPng, "image/png")});
        TTempFolder folder;
        TSettings settings = FastTestSettings();
        settings.UserAgent = "TestAgent/1.0 (like a browser)";
        settings.Referer = c.referer;
        TTestEngine run(settings);
        const auto collection = run.Start(
            TRunRequest{server.Url("/page.html"), folder.Path(), false});
        StartDownload(collection, server.Url("/pic.png"), folder / "pic.png");
        ASSERT_TRUE(run.ServeToEnd(collection));
        bool seen = false;
        for (const TRecordedRequest& request : server.Requests()) {
            if (request.target != "/pic.png")
                continue;
            seen = true;
            EXPECT_EQ(request.Header("User-Agent"), settings.UserAgent);
            EXPECT_FALSE(request.HasHeader("Content-Type"));
            EXPECT_FALSE(request.HasHeader("Accept-Encoding"));
            const std::string accept = request.Header("Accept");
            EXPECT_EQ(accept.find("image/webp"), std::string::npos) << accept;
            EXPECT_EQ(accept.find("image/avif"), std::string::npos) << accept;
            EXPECT_NE(accept.find("image/jpeg"), std::string::npos) << accept;
            const std::string referer =
                c.sent == "page" ? server.Url("/page.html") : c.sent;
            EXPECT_EQ(request.Header("Referer"), referer);
            EXPECT_EQ(request.HasHeader("Referer"), !referer.empty());
        }
        EXPECT_TRUE(seen);
    }
}

// However many pictures wait, one server never has more connections open than the cap;
// kept-alive connections carry the next pictures. An https server that speaks only HTTP/1.1
// gets the same cap.
TEST(PoliteDownload, ConnectionsToOneServerStayWithinTheCap)
{
    constexpr int kPictures = 60;
    TScopedEnv trust("SSL_CERT_FILE", TTestCertificates::Get().caFile);
    for (const auto& [cap, https] : {std::pair{8, false}, {3, false}, {8, true}}) {
        SCOPED_TRACE(testing::Message() << cap << (https ? " https" : " http"));
        TTestServerOptions keepAlive;
        keepAlive.keepAlive = true;
        if (https) {
            keepAlive.certificateFile = TTestCertificates::Get().serverCertFile;
            keepAlive.keyFile = TTestCertificates::Get().serverKeyFile;
        }
        TTestHttpServer server(
            [](const TRecordedRequest&) {
                std::this_thread::sleep_for(milliseconds(20));
                return TScriptedResponse::KeepAlive(kPng);
            },
            keepAlive);
        TTempFolder folder;
        TSettings settings = FastTestSettings();
        settings.Download.MaxConnectionsPerServer = cap;
        TTestEngine run(settings);
        const auto collection = run.NewRun();
        for (int i = 0; i < kPictures; ++i)
            StartDownload(collection, server.Url("/" + std::to_string(i) + ".png"),
                          folder / (std::to_string(i) + ".png"));
        ASSERT_TRUE(run.WaitForTasks());
        EXPECT_EQ(run.Counters().PicDone.load(), kPictures);
        EXPECT_LE(server.MostConnectionsAtOnce(), cap);
        EXPECT_GE(server.MostConnectionsAtOnce(), 2);
        EXPECT_LE(server.AcceptedConnections(), cap + 2);
    }
}

// A TCP counter of the kernel ("TCPSynRetrans", "ListenDrops"), over the whole machine.
long TcpCount(const std::string& counter)
{
    std::ifstream netstat("/proc/net/netstat");
    std::string names, values;
    while (std::getline(netstat, names) && std::getline(netstat, values)) {
        std::istringstream nameWords(names), valueWords(values);
        for (std::string name, value; nameWords >> name && valueWords >> value;)
            if (name == counter)
                return std::stol(value);
    }
    return 0;
}

// A server with a listen queue of 5 that takes its connections slowly, one request on each,
// as Python's http.server does: every picture arrives, and a SYN its full queue drops is
// asked for afresh on a new connection rather than waited out for TCP's resend a second
// later. (The counters are the machine's: a test beside this one adds to both alike.)
TEST(PoliteDownload, ASmallListenQueueLosesNoPicture)
{
    constexpr int kPictures = 500;
    TTestServerOptions smallQueue;
    smallQueue.backlog = 5;
    smallQueue.acceptPauseMs = 3;
    TTestHttpServer server([](const TRecordedRequest&) { return TScriptedResponse::Ok(kPng); },
                           smallQueue);
    TTempFolder folder;
    TTestEngine run;
    const auto collection = run.NewRun();
    const long resendsBefore = TcpCount("TCPSynRetrans");
    const long dropsBefore = TcpCount("ListenDrops");
    for (int i = 0; i < kPictures; ++i)
        StartDownload(collection, server.Url("/" + std::to_string(i) + ".png"),
                      folder / (std::to_string(i) + ".png"));
    ASSERT_TRUE(run.WaitForTasks(seconds(120)));
    EXPECT_EQ(run.Counters().PicDone.load(), kPictures);
    EXPECT_LE(server.MostConnectionsAtOnce(), FastTestSettings().Download.MaxConnectionsPerServer);
    const long resends = TcpCount("TCPSynRetrans") - resendsBefore;
    const long drops = TcpCount("ListenDrops") - dropsBefore;
    std::printf("%d pictures: %ld SYNs dropped, %ld resent\n", kPictures, drops, resends);
    if (drops > 0) {
        EXPECT_LT(resends, drops);
    }
}

// Over HTTP/2 the requests in flight to one server rise above the cap of connections: the
// streams of one or two connections carry them.
TEST(PoliteDownload, HttpTwoCarriesMoreRequestsThanTheCap)
{
    if (!TNginxServer::Installed())
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    TScopedEnv trust("SSL_CERT_FILE", TTestCertificates::Get().caFile);
    constexpr int kPictures = 400;
    TTempFolder site;
    for (int i = 0; i < kPictures; ++i)
        WriteBytes(site / (std::to_string(i) + ".png"), kPng + std::string(100000, 'p'));
    // Each answer waits a moment, so that the server's log shows the requests that overlap.
    const TTestCertificates& files = TTestCertificates::Get();
    TNginxServer::TConfig config = TNginxServer::TConfig::Serving(
        site.Path(), "",
        "    ssl_certificate " + files.serverCertFile + ";\n" +
            "    ssl_certificate_key " + files.serverKeyFile + ";\n",
        DelayedFileLines(50));
    config.listenOptions = "ssl http2";
    config.logFormat = "$msec $request_time $server_protocol";
    config.https = true;
    TNginxServer nginx(config);
    TTempFolder folder;
    TTestEngine run;
    const auto collection = run.NewRun();
    for (int i = 0; i < kPictures; ++i)
        StartDownload(collection, nginx.Url("/" + std::to_string(i) + ".png"),
                      folder / (std::to_string(i) + ".png"));
    ASSERT_TRUE(run.WaitForTasks(seconds(120))) << "the downloads did not end";
    EXPECT_EQ(run.Counters().PicDone.load(), kPictures);
    const std::string log = nginx.AccessLogOf(kPictures);
    const int peakInFlight = MostRequestsAtOnce(log);
    EXPECT_GT(peakInFlight, FastTestSettings().Download.MaxConnectionsPerServer);
    EXPECT_EQ(log.find("HTTP/1.1"), std::string::npos);
    std::printf("most requests in flight over HTTP/2: %d\n", peakInFlight);
}

// Hundreds of pictures from an https server that speaks HTTP/2 go over one or two
// connections: requests started together wait for the first connection to learn that it
// carries many at once, instead of each opening its own, and more requests than one
// connection's streams take a second one, not a connection each.
TEST(PoliteDownload, HttpTwoPicturesShareOneOrTwoConnections)
{
    if (!TNginxServer::Installed())
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    TScopedEnv trust("SSL_CERT_FILE", TTestCertificates::Get().caFile);
    constexpr int kPictures = 300;
    TTempFolder site;
    for (int i = 0; i < kPictures; ++i)
        WriteBytes(site / (std::to_string(i) + ".png"), kPng + std::string(20000, 'p'));
    const TTestCertificates& files = TTestCertificates::Get();
    TNginxServer::TConfig config = TNginxServer::TConfig::Serving(
        site.Path(), "",
        "    ssl_certificate " + files.serverCertFile + ";\n" +
            "    ssl_certificate_key " + files.serverKeyFile + ";\n",
        DelayedFileLines(100));
    config.listenOptions = "ssl http2";
    config.logFormat = "$msec $request_time $server_protocol $connection";
    config.https = true;
    TNginxServer nginx(config);
    TTempFolder folder;
    TTestEngine run;
    const auto collection = run.NewRun();
    for (int i = 0; i < kPictures; ++i)
        StartDownload(collection, nginx.Url("/" + std::to_string(i) + ".png"),
                      folder / (std::to_string(i) + ".png"));
    ASSERT_TRUE(run.WaitForTasks(seconds(120))) << "the downloads did not end";
    EXPECT_EQ(run.Counters().PicDone.load(), kPictures);

    const std::string log = nginx.AccessLogOf(kPictures);
    const int peakInFlight = MostRequestsAtOnce(log);
    EXPECT_GT(peakInFlight, 100);
    std::istringstream lines(log);
    std::set<std::string> connections;
    int http2 = 0;
    double end = 0, took = 0;
    for (std::string protocol, connection; lines >> end >> took >> protocol >> connection;) {
        connections.insert(connection);
        http2 += protocol == "HTTP/2.0";
    }
    EXPECT_EQ(http2, kPictures);
    EXPECT_LE(connections.size(), 2u);
    std::printf("%d pictures over %zu connections, at most %d in flight\n", kPictures,
                connections.size(), peakInFlight);
}

// For each connection of the access log ("<connection> <end s> <seconds>" a line): the
// requests it carried and the most it carried at one time.
std::map<std::string, std::pair<int, int>> RequestsAndMostAtOnce(const std::string& log)
{
    std::map<std::string, std::vector<std::pair<long, int>>> edges;  // ms, +1 start / -1 end
    std::istringstream lines(log);
    for (std::string connection; lines >> connection;) {
        double end = 0, took = 0;
        lines >> end >> took;
        const long endMs = std::lround(end * 1000);
        edges[connection].emplace_back(endMs - std::lround(took * 1000), 1);
        edges[connection].emplace_back(endMs, -1);
    }
    std::map<std::string, std::pair<int, int>> carried;
    for (auto& [connection, times] : edges) {
        std::sort(times.begin(), times.end());  // an end before a start of the same moment
        int now = 0, most = 0;
        for (const auto& [ms, step] : times)
            most = std::max(most, now += step);
        carried[connection] = {static_cast<int>(times.size() / 2), most};
    }
    return carried;
}

// Where the server allows 128 streams on a connection (nginx's default), each connection
// carries more than libcurl's default 100 at once; a server that allows fewer is held to
// its limit and loses no picture.
TEST(PoliteDownload, HttpTwoFillsEachConnectionToTheServersLimit)
{
    if (!TNginxServer::Installed())
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    TScopedEnv trust("SSL_CERT_FILE", TTestCertificates::Get().caFile);
    constexpr int kPictures = 1000;
    TTempFolder site;
    for (int i = 0; i < kPictures; ++i)
        WriteBytes(site / (std::to_string(i) + ".png"), kPng + std::string(2000, 'p'));
    const TTestCertificates& files = TTestCertificates::Get();
    for (const int serverLimit : {128, 40}) {
        SCOPED_TRACE("the server allows " + std::to_string(serverLimit));
        TNginxServer::TConfig config = TNginxServer::TConfig::Serving(
            site.Path(), "",
            "    ssl_certificate " + files.serverCertFile + ";\n" +
                "    ssl_certificate_key " + files.serverKeyFile + ";\n" +
                "    http2_max_concurrent_streams " + std::to_string(serverLimit) + ";\n",
            DelayedFileLines(200));
        config.listenOptions = "ssl http2";
        config.logFormat = "$connection $msec $request_time";
        config.https = true;
        TNginxServer nginx(config);
        TTempFolder folder;
        TTestEngine run;
        const auto collection = run.NewRun();
        for (int i = 0; i < kPictures; ++i)
            StartDownload(collection, nginx.Url("/" + std::to_string(i) + ".png"),
                          folder / (std::to_string(i) + ".png"));
        ASSERT_TRUE(run.WaitForTasks(seconds(120))) << "the downloads did not end";
        EXPECT_EQ(run.Counters().PicDone.load(), kPictures);

        const std::string log = nginx.AccessLogOf(kPictures);
        const auto carried = RequestsAndMostAtOnce(log);
        std::vector<int> requests;
        for (const auto& [connection, counts] : carried)
            requests.push_back(counts.first);
        std::sort(requests.rbegin(), requests.rend());
        if (serverLimit > 100) {
            EXPECT_LE(carried.size(), 2u);
        } else {
            // Beyond a limit below the least servers are asked to allow, some requests open
            // a connection each until the limit shows; two connections carry the rest.
            ASSERT_GE(requests.size(), 2u);
            EXPECT_GE(requests[0] + requests[1], kPictures * 3 / 4);
        }
        for (const auto& [connection, counts] : carried) {
            std::printf("server limit %d, connection %s: %d requests, at most %d at once\n",
                        serverLimit, connection.c_str(), counts.first, counts.second);
            EXPECT_LE(counts.second, serverLimit) << "connection " << connection;
            // A connection busy long enough to fill reaches the server's limit.
            if (serverLimit > 100 && counts.first >= kPictures / 4) {
                EXPECT_GT(counts.second, 100) << "connection " << connection;
            }
        }
    }
}

// A page read over HTTP/2 has told the loop that its server multiplexes: the pictures' gate
// opens at once to both connections' streams instead of spending an answer time at the
// first few requests.
TEST(PoliteDownload, APageReadOverHttpTwoOpensThePicturesGateAtOnce)
{
    if (!TNginxServer::Installed())
        GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
    TScopedEnv trust("SSL_CERT_FILE", TTestCertificates::Get().caFile);
    constexpr int kPictures = 300;
    TTempFolder site;
    std::string page;
    for (int i = 0; i < kPictures; ++i) {
        WriteBytes(site / (std::to_string(i) + ".png"), kPng + std::to_string(i));
        page += "<img src=\"" + std::to_string(i) + ".png\">";
    }
    WriteBytes(site / "page.html", page);
    const TTestCertificates& files = TTestCertificates::Get();
    TNginxServer::TConfig config = TNginxServer::TConfig::Serving(
        site.Path(), "",
        "    ssl_certificate " + files.serverCertFile + ";\n" +
            "    ssl_certificate_key " + files.serverKeyFile + ";\n",
        DelayedFileLines(400));
    config.listenOptions = "ssl http2";
    config.logFormat = "$msec $request_time $uri";
    config.https = true;
    TNginxServer nginx(config);
    TTempFolder folder;
    TTestEngine run;
    ASSERT_TRUE(run.RunToEnd(nginx.Url("/page.html"), folder.Path() + "/"));
    EXPECT_EQ(run.Counters().PicDone.load(), kPictures);

    std::string log = nginx.AccessLog();
    for (int waited = 0; std::count(log.begin(), log.end(), '\n') <= kPictures && waited < 5000;
         waited += 20) {
        std::this_thread::sleep_for(milliseconds(20));
        log = nginx.AccessLog();
    }
    // Pictures asked for before the first picture's answer was whole.
    std::vector<std::pair<double, double>> pictures;  // start, end
    std::istringstream lines(log);
    for (std::string uri; lines;) {
        double end = 0, took = 0;
        if (!(lines >> end >> took >> uri))
            break;
        if (uri != "/page.html")
            pictures.emplace_back(end - took, end);
    }
    ASSERT_EQ(pictures.size(), static_cast<size_t>(kPictures));
    double firstEnd = pictures.front().second;
    for (const auto& [start, end] : pictures)
        firstEnd = std::min(firstEnd, end);
    const auto before = std::count_if(pictures.begin(), pictures.end(),
                                      [&](const auto& p) { return p.first < firstEnd; });
    EXPECT_GT(before, 128);
    std::printf("pictures asked for before the first answer: %ld\n", static_cast<long>(before));
}

// Stop ends a picture that drips its body and one that waits out a long Retry-After at
// once: no part file stays, and each ends as interrupted.
TEST(PoliteDownload, StopEndsTransfersAndWaitsAtOnce)
{
    TScriptedResponse dripping = TScriptedResponse::Ok(kPng + std::string(100000, 'd'));
    dripping.stallAfterBytes = dripping.HeadBytes() + kPng.size() + 10;
    dripping.dripMs = 100;
    const TScriptedResponse waitLong =
        TScriptedResponse::Status(503, "Service Unavailable", "", "Retry-After: 50\r\n");
    TTestHttpServer server([&](const TRecordedRequest& request) {
        return request.target == "/drip.png" ? dripping : waitLong;
    });
    TTempFolder folder;
    TTestEngine run;
    const auto collection = run.NewRun();
    StartDownload(collection, server.Url("/drip.png"), folder / "drip.png");
    StartDownload(collection, server.Url("/wait.png"), folder / "wait.png");
    // Stop once the dripping body has a part file and the other picture waits.
    ASSERT_TRUE(run.Ui().ServeUntil(
        [&] {
            bool part = false;
            for (const auto& [name, bytes] : FolderContents(folder.Path()))
                part = part || IsPartFileName(name);
            return part && server.CountRequests("/wait.png") == 1;
        },
        seconds(20)));
    const auto stopped = steady_clock::now();
    collection->Stop();
    ASSERT_TRUE(run.WaitForTasks(seconds(20)));
    EXPECT_LT(steady_clock::now() - stopped, seconds(3));
    EXPECT_EQ(run.Counters().PicFailed.load(), 2);
    EXPECT_EQ(FailureReason(run, server.Url("/drip.png")), "已中断");
    EXPECT_EQ(FailureReason(run, server.Url("/wait.png")), "已中断");
    EXPECT_TRUE(FolderContents(folder.Path()).empty());
    EXPECT_EQ(server.CountRequests("/wait.png"), 1);
}

// Under a rate a picture's body is taken in small pieces on the transfer loop: a stop
// ends it at once, not after the piece's time is paid.
TEST(PoliteDownload, StopEndsARateLimitedPictureAtOnce)
{
    TTestHttpServer server([&](const TRecordedRequest&) {
        return TScriptedResponse::Ok(kPng + std::string(200000, 'r'));
    });
    TSettings settings = FastTestSettings();
    settings.Requests.BytesPerSecond = 2048;
    TTempFolder folder;
    TTestEngine run(settings);
    const auto collection = run.NewRun();
    StartDownload(collection, server.Url("/slow.png"), folder / "slow.png");
    ASSERT_TRUE(run.Ui().ServeUntil(
        [&] {
            for (const auto& [name, bytes] : FolderContents(folder.Path()))
                if (IsPartFileName(name) && !bytes.empty())
                    return true;
            return false;
        },
        seconds(20)));
    const auto stopped = steady_clock::now();
    collection->Stop();
    ASSERT_TRUE(run.WaitForTasks(seconds(20)));
    EXPECT_LT(steady_clock::now() - stopped, seconds(3));
    EXPECT_EQ(FailureReason(run, server.Url("/slow.png")), "已中断");
    EXPECT_TRUE(FolderContents(folder.Path()).empty());
}

}  // namespace
