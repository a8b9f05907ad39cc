#pragma once

#include "TestFixtures.h"
#include "HttpTestEnvironment.h"
#include "TempFolder.h"
#include "TestHttpServer.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

inline bool IsFolder(const std::string& path)
{
    return std::filesystem::is_directory(path);
}

inline bool IsFile(const std::string& path)
{
    return std::filesystem::is_regular_file(path);
}

// Every occurrence of from in text replaced by to.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Every "{O}" in text replaced by origin, every "{H}" by its host and port.
inline std::string WithOrigin(std::string text, const std::string& origin)
{
    const std::string hostAndPort = origin.substr(origin.find("//") + 2);
    return Replaced(Replaced(std::move(text), "{O}", origin), "{H}", hostAndPort);
}

// A saved page's outside addresses turned into paths on the test server: "http://host/x"
// becomes "{O}/host/x" and a protocol-relative "//host/x" in quotes "//{H}/host/x".
inline std::string PointedAtTestServer(std::string page)
{
    page = Replaced(Replaced(std::move(page), "http://", "{O}/"), "https://", "{O}/");
    return Replaced(Replaced(std::move(page), "\"//", "\"//{H}/"), "'//", "'//{H}/");
}

// The bytes of a file in tests/fixtures/.
inline std::string FixtureBytes(const std::string& name)
{
    const auto path = std::filesystem::path(IMGARNER_TEST_FIXTURES);
    std::ifstream file(path / name, std::ios::binary);
    EXPECT_TRUE(file) << (path / name);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The item page's request target; TItemSite serves it at the marketplace's own host.
inline std::string ItemTarget()
{
    return "/item.htm";
}

// A test server whose pages are given once it knows its own origin; "{O}" in a page
// stands for that origin. Targets without a page get 404.
class TItemSite {
public:
    TItemSite()
        : server_([this](const TRecordedRequest& request) { return Respond(request); }),
          // Should an outside name of a saved page slip through the rewriting, it still
          // reaches only this server.
          onlyHere_({"::127.0.0.1:" + std::to_string(server_.Port())})
    {
    }

    void Serve(const std::string& target, const std::string& body)
    {
        Serve(target, TScriptedResponse::Ok(WithOrigin(body, server_.Origin())));
    }
    void Serve(const std::string& target, const TScriptedResponse& response)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[target] = response;
    }

    std::string Origin() const { return server_.Origin(); }
    // "/host/rest" at host itself, "http://host/rest": every host leads here, and what it
    // is asked for is served as "/host/rest" when the bare target has no page.
    static std::string AtOwnHost(const std::string& target) { return "http:/" + target; }
    std::string Url(const std::string& target) const { return server_.Url(target); }
    // Every host leads to this server, so the item host's own address reaches it.
    std::string ItemUrl() const { return "http://" + FastTestSettings().ItemHost + ItemTarget(); }
    // Request targets in the order they arrived, a host's own as "/host/rest" where that
    // is what answered.
    std::vector<std::string> Targets() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return targets_;
    }

private:
    TScriptedResponse Respond(const TRecordedRequest& request)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = routes_.find(request.target);
        const std::string host = request.Header("Host");
        const std::string atHost = "/" + host.substr(0, host.find(':')) + request.target;
        if (found == routes_.end())
            found = routes_.find(atHost);
        targets_.push_back(found != routes_.end() && found->first == atHost ? atHost
                                                                             : request.target);
        return found == routes_.end() ? TScriptedResponse::NotFound() : found->second;
    }

    mutable std::mutex mutex_;
    std::map<std::string, TScriptedResponse> routes_;
    std::vector<std::string> targets_;
    TTestHttpServer server_;
    TScopedConnectOverrides onlyHere_;
};

// One collection run, saved into "save/" inside a fresh temporary folder.
class TItemRun {
public:
    explicit TItemRun(TSettings settings = FastTestSettings()) : engine_(std::move(settings)) {}

    void Run(const std::string& url, bool noClobber = false)
    {
        TRunRequest request;
        request.Url = url;
        request.SaveDir = Save();
        request.NoClobber = noClobber;
        ASSERT_TRUE(engine_.ServeToEnd(engine_.Start(request)));
    }

    const std::string& Temp() const { return temp_.Path(); }
    std::string Save() const { return temp_ / "save/"; }
    TTestEngine& Engine() { return engine_; }
    int PicTotal() { return engine_.Counters().PicTotal; }

    // The reader's log lines, without the reports of pictures and of the run's end.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : engine_.Window().lines)
            if (!IsRunReport(line))
                lines.push_back(line);
        return lines;
    }

private:
    TTempFolder temp_;
    TTestEngine engine_;
};
