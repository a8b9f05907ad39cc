#pragma once

#include "TestHttpServer.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One picture a person sees on a fixture page, and its largest version.
struct TFullSizeTruth {
    std::string Shown;    // the thumbnail's address, resolved
    std::string Largest;  // the largest version's address
    int Width = 0;        // of the largest version
    int Height = 0;
};

// A picture as a picture server of the fixtures serves it: a GIF header of its pixel size,
// then its address, so that sizes and bytes tell the pictures apart.
std::string SizedPicture(const std::string& address, int width, int height);
// The address a SizedPicture was made for; empty for other bytes.
std::string AddressInPicture(const std::string& bytes);
// "host/path?query" of an http or https address, as routes.tsv writes addresses.
std::string RouteKeyOf(const std::string& address);

// A page of tests/fixtures/fullsize served at its real address over plain http (its https
// addresses read as http), with every address its routes.tsv names answered in the size
// given there and every other one with 404. All hosts lead here through ConnectTo().
class TFullSizeSite {
public:
    // Addresses (host and path, as routes.tsv writes them) that answer mean: another
    // status, a page, a smaller picture; by default the routes answer as they are.
    using TOverride = std::function<bool(const std::string& address, TScriptedResponse& answer)>;

    explicit TFullSizeSite(const std::string& folder, TOverride override = {});

    std::string PageUrl() const { return pageUrl_; }
    // The connect entry that sends every host and port to this site's server.
    std::string ConnectTo() const;
    const std::vector<TFullSizeTruth>& Truth() const { return truth_; }
    // Every address the routes serve of the same picture as address (its sizes).
    std::vector<std::string> SizesOf(const std::string& address) const;
    // The largest versions of the pictures the routes serve in several sizes.
    std::vector<std::string> Originals() const;
    // Requests for the address (host and path, as routes.tsv writes them).
    int RequestsFor(const std::string& address) const;
    // Requests for pictures, the page's own left out.
    int PictureRequests() const;
    // Requests answered with 404.
    int NotFoundAnswers() const;
    TTestHttpServer& Server() { return *server_; }

private:
    struct TRoute {
        std::string type;
        std::string key;  // the same for every size of one picture
        int width = 0;
        int height = 0;
    };
    TScriptedResponse Answer(const TRecordedRequest& request);

    std::string page_;
    std::string pageUrl_;
    std::string pageKey_;  // host and path
    std::map<std::string, TRoute> routes_;
    std::vector<TFullSizeTruth> truth_;
    TOverride override_;
    mutable std::mutex mutex_;
    std::vector<std::string> asked_;  // host and path of every request
    int notFound_ = 0;
    std::unique_ptr<TTestHttpServer> server_;
};
