// The cost of the full-size rules where none applies: one page of pictures collected with
// the rules on and off, time and requests per picture. Two sites: plain names no rule knows,
// and WordPress-like sizes whose server keeps no originals.
#include "FullSizeSite.h"
#include "HttpTestEnvironment.h"
#include "TempFolder.h"
#include "TestHttpServer.h"
#include "TestRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Pictures on each generated page; the per-picture figures divide by this.
constexpr int kPictures = 400;
// An odd count makes runs[kRounds / 2] the true median, index 2 of 5.
constexpr int kRounds = 5;

struct TFigures {
    double seconds = 0;
    int requests = 0;
    int saved = 0;
};

// Builds a page of kPictures img tags, serves it from a local server that counts every request,
// and collects it once with the full-size rules on or off. With size-suffixed names only the
// '-300x200.jpg' files exist, so any other address the rules try gets 404. Plain names under
// /pictures/ are always found.
TFigures CollectOnce(bool wordPressNames, bool fullSize)
{
    std::string page = "<html><body>";
    for (int i = 0; i < kPictures; ++i) {
        const std::string name = "p" + std::to_string(i);
        page += wordPressNames ? "<img src=\"/wp-content/uploads/" + name + "-300x200.jpg\">"
                               : "<img src=\"/pictures/" + name + ".jpg\">";
    }
    page += "</body></html>";
    std::atomic<int> requests{0};
    TTestHttpServer server([&](const TRecordedRequest& request) {
        ++requests;
        if (request.target == "/page.html")
            return TScriptedResponse::Ok(page);
        const bool shown = request.target.find("-300x200.jpg") != std::string::npos ||
                           request.target.rfind("/pictures/", 0) == 0;
        return shown ? TScriptedResponse::Ok(PictureBytes(request.target), "image/jpeg")
                     : TScriptedResponse::NotFound();
    });
    TSettings settings = FastTestSettings();
    settings.FullSize.Enabled = fullSize;
    TTestEngine engine(settings);
    TTempFolder folder;
    // Timing covers only the collection, not building the page or starting the server.
    const auto start = std::chrono::steady_clock::now();
    engine.RunToEnd(server.Url("/page.html"), folder.Path(), std::chrono::minutes(5));
    TFigures figures;
    figures.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Subtracts the request for the page itself, leaving the requests made for pictures.
    figures.requests = requests - 1;
    figures.saved = engine.Window().lastResult.Pictures.Saved;
    return figures;
}

// One fixture page: how many of its pictures a person sees were saved in their largest
// version, the requests and 404s a picture, the files saved.
void FixturePage(const std::string& folder, bool fullSize)
{
    TFullSizeSite site(folder);
    const TScopedConnectOverrides overrides({site.ConnectTo()});
    TSettings settings = FastTestSettings();
    settings.FullSize.Enabled = fullSize;
    TTestEngine engine(settings);
    TTempFolder saved;
    engine.RunToEnd(site.PageUrl(), saved.Path(), std::chrono::minutes(5));
    std::set<std::string> addresses;
    int files = 0;
    // Only files whose bytes carry an address count as saved pictures.
    for (const auto& entry : std::filesystem::directory_iterator(saved.Path())) {
        const std::string address = AddressInPicture(ReadBytes(entry.path().string()));
        if (!address.empty()) {
            addresses.insert(address);
            ++files;
        }
    }
    int largest = 0;
    // Counts the truths whose largest version's address was among the saved ones.
    for (const TFullSizeTruth& truth : site.Truth())
        largest += addresses.count(RouteKeyOf(truth.Largest)) > 0;
    // Ratios divide by the pictures the engine started, not by the truths; the +1 adds the page
    // request.
    const int started = engine.Counters().PicTotal;
    std::printf("%-28s %-9s %7d/%-3zu %16.2f %12.2f %7d\n", folder.c_str(), fullSize ? "on" : "off",
                largest, site.Truth().size(), double(site.PictureRequests() + 1) / started,
                double(site.NotFoundAnswers()) / started, files);
}

}  // namespace

int main()
{
    ClearProxyEnvironment();
    std::printf("%d pictures a page, median of %d runs\n", kPictures, kRounds);
    std::printf("%-28s %-9s %12s %16s %7s\n", "site", "full-size", "ms/picture", "requests/picture",
                "saved");
    // Four cases: each naming scheme with the rules on and then off, each reported from its
    // median-time run.
    for (const bool wordPress : {false, true}) {
        for (const bool on : {true, false}) {
            std::vector<TFigures> runs;
            for (int round = 0; round < kRounds; ++round)
                runs.push_back(CollectOnce(wordPress, on));
            std::sort(runs.begin(), runs.end(),
                      [](const TFigures& a, const TFigures& b) { return a.seconds < b.seconds; });
            // Requests and saved come from the same median-time run, not from medians of their
            // own.
            const TFigures& median = runs[kRounds / 2];
            std::printf("%-28s %-9s %12.3f %16.3f %7d\n",
                        wordPress ? "WordPress sizes, no originals" : "plain names",
                        on ? "on" : "off", 1000 * median.seconds / kPictures,
                        double(median.requests) / kPictures, median.saved);
        }
    }
    std::printf("\nfixture pages (requests and 404s a picture started, the page and its style "
                "sheets included)\n");
    std::printf("%-28s %-9s %11s %16s %12s %7s\n", "page", "full-size", "largest", "requests",
                "404s", "files");
    for (const char* folder : {"02-seattletimes-wordpress", "06-blogger", "09-lightbox2-gallery"})
        for (const bool on : {true, false})
            FixturePage(folder, on);
    return 0;
}
