#include "FullSizeSite.h"
#include "HttpTestEnvironment.h"
#include "TempFolder.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// What one run of a fixture page left in its folder: each picture file by the address
// its bytes came from.
struct TSaved {
    std::map<std::string, std::vector<std::string>> namesByAddress;
    TRunResult result;
    std::vector<std::string> log;

    int FilesOf(const std::string& address) const
    {
        const auto found = namesByAddress.find(address);
        return found == namesByAddress.end() ? 0 : static_cast<int>(found->second.size());
    }
    std::vector<std::string> NamesOf(const std::string& address) const
    {
        const auto found = namesByAddress.find(address);
        return found == namesByAddress.end() ? std::vector<std::string>{} : found->second;
    }
    std::string NameOf(const std::string& address) const
    {
        const auto found = namesByAddress.find(address);
        return found == namesByAddress.end() ? "" : found->second.front();
    }
};

TSaved RunSite(TFullSizeSite& site, const TTempFolder& folder, void (*adjust)(TSettings&) = nullptr)
{
    const TScopedConnectOverrides overrides({site.ConnectTo()});
    TSettings settings = FastTestSettings();
    if (adjust)
        adjust(settings);
    TTestEngine engine(settings);
    EXPECT_TRUE(engine.RunToEnd(site.PageUrl(), folder.Path()));
    TSaved saved;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        const std::string name = entry.path().filename().string();
        const std::string address = AddressInPicture(ReadBytes(entry.path().string()));
        if (!address.empty())
            saved.namesByAddress[address].push_back(name);
    }
    saved.result = engine.Window().lastResult;
    saved.log = engine.Window().lines;
    return saved;
}

// Each picture a person sees is saved once, in its largest version, under its name, and
// none of its other sizes is saved beside it.
void ExpectLargestOnly(const TFullSizeSite& site, const TSaved& saved)
{
    for (const TFullSizeTruth& truth : site.Truth()) {
        SCOPED_TRACE(truth.Shown);
        const std::string largest = RouteKeyOf(truth.Largest);
        EXPECT_EQ(saved.FilesOf(largest), 1);
        EXPECT_EQ(saved.NameOf(largest), largest.substr(largest.rfind('/') + 1));
        for (const std::string& size : site.SizesOf(largest)) {
            if (size != largest) {
                EXPECT_EQ(saved.FilesOf(size), 0) << size;
            }
        }
        if (truth.Shown != truth.Largest) {
            EXPECT_EQ(site.RequestsFor(RouteKeyOf(truth.Shown)), 0);
        }
    }
}

TEST(FullSizeRun, WordPressOriginalsInPlaceOfTheirSizes)
{
    TFullSizeSite site("02-seattletimes-wordpress");
    TTempFolder folder;
    const TSaved saved = RunSite(site, folder);
    ExpectLargestOnly(site, saved);
    EXPECT_EQ(saved.result.Pictures.Failed, 0);
    // Each original asked once, however many sizes of it the page names.
    for (const TFullSizeTruth& truth : site.Truth())
        EXPECT_EQ(site.RequestsFor(RouteKeyOf(truth.Largest)), 1) << truth.Largest;
}

TEST(FullSizeRun, GoogleOriginalsInPlaceOfThumbnailsAndTheirLinks)
{
    TFullSizeSite site("06-blogger");
    TTempFolder folder;
    const TSaved saved = RunSite(site, folder);
    ExpectLargestOnly(site, saved);
    EXPECT_EQ(saved.result.Pictures.Failed, 0);
    // The s1600 copies the thumbnails link to are sizes of the same pictures.
    EXPECT_EQ(site.RequestsFor("1.bp.blogspot.com/-YIPC5jkXkDE/Vy7YPSqFKWI/AAAAAAAAAxI/"
                               "a7D6Ji2GxoUvcrwUkI4RLZcr2LFQEJCTACLcB/s1600/block-diagram.png"),
              0);
}

TEST(FullSizeRun, OffSavesTheSizesThePageNames)
{
    TFullSizeSite site("06-blogger");
    TTempFolder folder;
    const TSaved saved = RunSite(site, folder, [](TSettings& s) { s.FullSize.Enabled = false; });
    for (const TFullSizeTruth& truth : site.Truth())
        EXPECT_EQ(saved.FilesOf(RouteKeyOf(truth.Largest)) > 0, truth.Shown == truth.Largest)
            << truth.Shown;
}

// Where no rule knows the address forms, the rules cost no request at all (the thumbnails
// their links replace cost one fewer each).
TEST(FullSizeRun, ASiteNoRuleKnowsCostsNothingMore)
{
    std::vector<int> requests;
    for (const bool on : {true, false}) {
        TFullSizeSite site("09-lightbox2-gallery");
        TTempFolder folder;
        void (*off)(TSettings&) = [](TSettings& s) { s.FullSize.Enabled = false; };
        const TSaved saved = RunSite(site, folder, on ? nullptr : off);
        requests.push_back(site.PictureRequests());
        EXPECT_EQ(saved.FilesOf(RouteKeyOf(site.Truth()[1].Largest)), 1);
    }
    EXPECT_LE(requests[0], requests[1]);
}

// A site whose server names its sizes like WordPress but keeps no originals: the rule is
// given up there after three failures in a row, and every picture is still saved.
TEST(FullSizeRun, ARuleThatNeverAppliesIsDroppedAfterThreeFailures)
{
    std::vector<std::string> originals;
    TFullSizeSite site("02-seattletimes-wordpress", [&originals](const std::string& address,
                                                                 TScriptedResponse& answer) {
        if (std::find(originals.begin(), originals.end(), address) == originals.end())
            return false;
        answer = TScriptedResponse::NotFound();
        return true;
    });
    originals = site.Originals();
    ASSERT_GT(originals.size(), 6u);
    TTempFolder folder;
    // One request at a time, so that every failure is known before the next picture asks.
    const TSaved saved =
        RunSite(site, folder, [](TSettings& s) { s.Download.MaxConnectionsPerServer = 1; });
    int originalsAsked = 0;
    for (const std::string& original : originals)
        originalsAsked += site.RequestsFor(original);
    EXPECT_EQ(originalsAsked, 3);
    EXPECT_EQ(saved.result.Pictures.Failed, 0);
    for (const TFullSizeTruth& truth : site.Truth()) {
        int files = 0;
        for (const std::string& size : site.SizesOf(RouteKeyOf(truth.Largest)))
            files += saved.FilesOf(size);
        EXPECT_EQ(files, 1) << truth.Shown;
    }
}

// The original answers badly: the page's own picture is saved under the original's name,
// and the picture does not count as failed.
TEST(FullSizeRun, AnOriginalThatFailsGivesWayToThePagesOwn)
{
    const std::string original = "static.seattletimes.com/wp-content/uploads/2019/04/120028.jpg";
    const struct {
        const char* what;
        TScriptedResponse answer;
    } cases[] = {
        {"missing", TScriptedResponse::NotFound()},
        {"forbidden", TScriptedResponse::Status(403, "Forbidden")},
        {"gone", TScriptedResponse::Status(410, "Gone")},
        {"a page", TScriptedResponse::Ok("<html><body>Sign in</body></html>")},
        {"smaller", TScriptedResponse::Ok(SizedPicture(original, 600, 376), "image/jpeg")},
        {"broken", TScriptedResponse::Status(500, "Internal Server Error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFullSizeSite site("02-seattletimes-wordpress",
                           [&](const std::string& address, TScriptedResponse& answer) {
                               if (address != original)
                                   return false;
                               answer = c.answer;
                               return true;
                           });
        TTempFolder folder;
        const TSaved saved = RunSite(site, folder);
        EXPECT_EQ(saved.result.Pictures.Failed, 0);
        EXPECT_GE(site.RequestsFor(original), 1);
        std::vector<std::string> files;
        for (const std::string& size : site.SizesOf(original))
            for (const std::string& name : saved.NamesOf(size))
                files.push_back(name);
        EXPECT_EQ(files, std::vector<std::string>{"120028.jpg"});
        EXPECT_EQ(saved.FilesOf(original), 0);
        // The largest size the page names, not the share crop it names first.
        EXPECT_EQ(saved.FilesOf(
                      "static.seattletimes.com/wp-content/uploads/2019/04/120028-1560x979.jpg"),
                  1);
    }
}

// A gallery's thumbnails wrapped in links to their full-size pictures: each picture one file,
// the linked one, under its name; no thumbnail is asked for.
TEST(FullSizeRun, LightboxThumbnailsAreSavedAsThePicturesTheyLinkTo)
{
    TFullSizeSite site("09-lightbox2-gallery");
    TTempFolder folder;
    const TSaved saved = RunSite(site, folder);
    ExpectLargestOnly(site, saved);
    EXPECT_EQ(saved.result.Pictures.Failed, 0);
    EXPECT_EQ(saved.result.Pictures.Skipped, 0);
    for (const TFullSizeTruth& truth : site.Truth())
        EXPECT_EQ(site.RequestsFor(RouteKeyOf(truth.Largest)), 1) << truth.Largest;
    for (const auto& [address, names] : saved.namesByAddress)
        EXPECT_EQ(names.size(), 1u) << address;
    // One entry a picture, under the address the page shows.
    const std::string list = ReadBytes(folder / "piclist.txt");
    EXPECT_NE(list.find("/images/demopage/thumb-1.jpg=" + (folder / "image-1.jpg")),
              std::string::npos)
        << list;
    EXPECT_EQ(list.find("/images/demopage/image-1.jpg="), std::string::npos) << list;
}

// The linked picture answers badly: what it gives way to, and the picture is no failure.
TEST(FullSizeRun, ALinkedPictureThatFailsGivesWayToItsPageOrTheThumbnail)
{
    const std::string linked = "lokeshdhakar.com/projects/lightbox2/images/demopage/image-1.jpg";
    const std::string thumbnail =
        "lokeshdhakar.com/projects/lightbox2/images/demopage/thumb-1.jpg";
    const std::string big = "lokeshdhakar.com/photos/big-1.jpg";
    const std::string pageWithPicture =
        "<html><head><meta property=\"og:image\" content=\"/photos/big-1.jpg\"></head>"
        "<body><img src=\"/logo.png\"></body></html>";
    const struct {
        const char* what;
        TScriptedResponse answer;
        std::string savedFrom;  // the address the file image-1.jpg holds
    } cases[] = {
        {"missing", TScriptedResponse::NotFound(), thumbnail},
        {"forbidden", TScriptedResponse::Status(403, "Forbidden"), thumbnail},
        {"a page naming its picture", TScriptedResponse::Ok(pageWithPicture), big},
        {"a page naming it, without a type",
         TScriptedResponse::Ok("<!DOCTYPE html>" + pageWithPicture, ""), big},
        {"a page naming none", TScriptedResponse::Ok("<html><body>Sign in</body></html>"),
         thumbnail},
        {"a page naming a picture that is not there",
         TScriptedResponse::Ok("<html><head><meta property=\"og:image\" "
                               "content=\"/photos/gone.jpg\"></head></html>"),
         thumbnail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFullSizeSite site("09-lightbox2-gallery",
                           [&](const std::string& address, TScriptedResponse& answer) {
                               if (address == big)
                                   answer = TScriptedResponse::Ok(SizedPicture(big, 2500, 1568),
                                                                  "image/jpeg");
                               else if (address == linked)
                                   answer = c.answer;
                               else
                                   return false;
                               return true;
                           });
        TTempFolder folder;
        const TSaved saved = RunSite(site, folder);
        EXPECT_EQ(saved.result.Pictures.Failed, 0);
        EXPECT_EQ(saved.result.Pictures.Skipped, 0);
        EXPECT_EQ(site.RequestsFor(linked), 1);
        EXPECT_EQ(saved.NamesOf(c.savedFrom), std::vector<std::string>{"image-1.jpg"});
        EXPECT_EQ(saved.FilesOf(c.savedFrom == thumbnail ? linked : thumbnail), 0);
        // The page a link answered with is read from that answer, not asked for again.
        EXPECT_EQ(site.RequestsFor(big), c.savedFrom == big ? 1 : 0);
        EXPECT_EQ(site.RequestsFor("lokeshdhakar.com/logo.png"), 0);
    }
}

TEST(FullSizeRun, KeepThumbnailsSavesTheThumbnailBesideItsLinkedPicture)
{
    TFullSizeSite site("09-lightbox2-gallery");
    TTempFolder folder;
    const TSaved saved =
        RunSite(site, folder, [](TSettings& s) { s.FullSize.KeepThumbnails = true; });
    for (const TFullSizeTruth& truth : site.Truth()) {
        SCOPED_TRACE(truth.Shown);
        EXPECT_EQ(saved.FilesOf(RouteKeyOf(truth.Largest)), 1);
        EXPECT_EQ(saved.FilesOf(RouteKeyOf(truth.Shown)), 1);
    }
}

TEST(FullSizeRun, KeepThumbnailsSavesEverySizeThePageNames)
{
    TFullSizeSite site("02-seattletimes-wordpress");
    TTempFolder folder;
    const TSaved saved =
        RunSite(site, folder, [](TSettings& s) { s.FullSize.KeepThumbnails = true; });
    const std::string original = "static.seattletimes.com/wp-content/uploads/2019/04/120028.jpg";
    int sizes = 0;
    for (const std::string& size : site.SizesOf(original))
        sizes += saved.FilesOf(size);
    EXPECT_GE(sizes, 3);
    EXPECT_EQ(site.RequestsFor(original), 0);
}

}  // namespace
