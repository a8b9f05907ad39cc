// The built imgarner-cli on a fixture page served in the sizes its picture server offers:
// the report's two addresses and pixel size, the list of addresses, the switch.
#include "CliProcess.h"
#include "FullSizeSite.h"
#include "HttpTestEnvironment.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits output into lines, dropping a trailing "\r" and every empty line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

class CliFullSizeTest : public ::testing::Test {
protected:
    // Puts the page address first and sets the connect variable only for this run's duration.
    TCliResult Run(std::vector<std::string> args)
    {
        const TScopedEnv connect("IMGARNER_TEST_CONNECT_TO", site_.ConnectTo());
        args.insert(args.begin(), site_.PageUrl());
        return RunCli(args, temp_.Path());
    }

    // The site is served from the named fixture; the temporary folder is the run's working folder.
    TFullSizeSite site_{"06-blogger"};
    TTempFolder temp_;
};

TEST_F(CliFullSizeTest, ReportGivesTheShownAndTheSavedAddressAndThePixels)
{
    // "--report=-" writes the report to standard output, one JSON object per line. parse throws on
    // any line that is not JSON.
    const TCliResult result = Run({"--report=-", "-o", temp_ / "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<nlohmann::json> pictures;
    for (const std::string& line : Lines(result.out)) {
        const nlohmann::json object = nlohmann::json::parse(line);
        if (object["type"] == "picture")
            pictures.push_back(object);
    }
    for (const TFullSizeTruth& truth : site_.Truth()) {
        SCOPED_TRACE(truth.Shown);
        const auto found = std::find_if(pictures.begin(), pictures.end(), [&](const auto& p) {
            // Pictures are matched by the address actually saved, which must be the truth's
            // largest.
            return p["saved_address"] == truth.Largest;
        });
        ASSERT_NE(found, pictures.end());
        EXPECT_EQ((*found)["status"], "saved");
        // The address of the picture the page names first: a thumbnail, a link, og:image.
        const std::vector<std::string> sizes = site_.SizesOf(RouteKeyOf(truth.Largest));
        const std::string shown = (*found)["address"];
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), RouteKeyOf(shown)), sizes.end()) << shown;
        EXPECT_EQ((*found)["width"], truth.Width);
        EXPECT_EQ((*found)["height"], truth.Height);
        const std::string file = (*found)["file"];
        // The saved bytes carry the address they were served for, proving the file is the largest
        // version.
        EXPECT_EQ(AddressInPicture(ReadBytes(file)), RouteKeyOf(truth.Largest));
    }
    // The list names each saved file once, under the address the page shows.
    const std::vector<std::string> list = Lines(ReadBytes(temp_ / "out/piclist.txt"));
    // One list line per reported picture, each "address=file" under the shown address.
    EXPECT_EQ(list.size(), pictures.size());
    for (const nlohmann::json& picture : pictures) {
        const std::string entry =
            picture["address"].get<std::string>() + "=" + picture["file"].get<std::string>();
        EXPECT_EQ(std::count(list.begin(), list.end(), entry), 1) << entry;
    }
}

TEST_F(CliFullSizeTest, GetUrlsListsTheOriginalsAndFetchesNoPicture)
{
    const TCliResult result = Run({"-g", "-o", temp_ / "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    for (const TFullSizeTruth& truth : site_.Truth()) {
        SCOPED_TRACE(truth.Shown);
        // Each original appears exactly once in the list; a smaller shown version appears never.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), truth.Largest), 1) << result.out;
        if (truth.Shown != truth.Largest) {
            EXPECT_EQ(std::count(lines.begin(), lines.end(), truth.Shown), 0);
        }
        // List mode names originals without requesting any of them.
        EXPECT_EQ(site_.RequestsFor(RouteKeyOf(truth.Largest)), 0);
    }
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("http", 0), 0u) << "only addresses: " << line;
    // List mode does not even create the output folder.
    EXPECT_FALSE(std::filesystem::exists(temp_ / "out"));
}

TEST_F(CliFullSizeTest, FullSizeOffTakesThePagesOwnAndOtherValuesAreRefused)
{
    const TCliResult off = Run({"--full-size=off", "-g", "-o", temp_ / "out"});
    EXPECT_EQ(off.status, 0) << off.err;
    const std::vector<std::string> lines = Lines(off.out);
    // With full size off, the page's own addresses are listed instead.
    for (const TFullSizeTruth& truth : site_.Truth())
        EXPECT_EQ(std::count(lines.begin(), lines.end(), truth.Shown), 1) << truth.Shown;

    const TCliResult bad = Run({"--full-size=yes", "-o", temp_ / "out"});
    // A refused option value ends the run with status 2 and names the option.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--full-size"), std::string::npos) << bad.err;
}

// A lightbox gallery: every picture saved once, as the full-size picture its thumbnail links
// to, under that picture's name; the report names the thumbnail and the saved address.
TEST(CliFullSizeLightbox, EveryPictureSavedOnceAsItsLargestVersion)
{
    TFullSizeSite site("09-lightbox2-gallery");
    TTempFolder temp;
    const TScopedEnv connect("IMGARNER_TEST_CONNECT_TO", site.ConnectTo());
    const TCliResult result =
        RunCli({site.PageUrl(), "--report=-", "-o", temp / "out"}, temp.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    std::map<std::string, int> filesOf;  // by the address the bytes came from
    // Counts saved files by the address baked into their bytes.
    for (const auto& entry : std::filesystem::directory_iterator(temp / "out"))
        ++filesOf[AddressInPicture(ReadBytes(entry.path().string()))];
    // Files with no baked-in address, such as piclist.txt, are left out of the count.
    filesOf.erase("");
    for (const auto& [address, files] : filesOf)
        EXPECT_EQ(files, 1) << address;
    std::vector<nlohmann::json> pictures;
    for (const std::string& line : Lines(result.out)) {
        const nlohmann::json object = nlohmann::json::parse(line);
        if (object["type"] == "picture")
            pictures.push_back(object);
    }
    for (const TFullSizeTruth& truth : site.Truth()) {
        SCOPED_TRACE(truth.Shown);
        const std::string largest = RouteKeyOf(truth.Largest);
        // The file is named after the last path segment of the largest version's route key.
        const std::string name = largest.substr(largest.rfind('/') + 1);
        EXPECT_EQ(AddressInPicture(ReadBytes(temp / ("out/" + name))), largest);
        if (truth.Shown != truth.Largest) {
            // A thumbnail that differs from its full-size picture is neither saved nor requested.
            EXPECT_EQ(filesOf.count(RouteKeyOf(truth.Shown)), 0u);
            EXPECT_EQ(site.RequestsFor(RouteKeyOf(truth.Shown)), 0);
        }
        const auto found = std::find_if(pictures.begin(), pictures.end(), [&](const auto& p) {
            return p["address"] == truth.Shown;
        });
        ASSERT_NE(found, pictures.end());
        EXPECT_EQ((*found)["status"], "saved");
        EXPECT_EQ((*found)["width"], truth.Width);
        if (truth.Shown != truth.Largest) {
            EXPECT_EQ((*found)["saved_address"], truth.Largest);
        }
    }
    // The list holds as many lines as the report holds pictures.
    EXPECT_EQ(Lines(ReadBytes(temp / "out/piclist.txt")).size(), pictures.size());

    // The list mode names the same full-size pictures, no thumbnail.
    const TCliResult listed = RunCli({"-g", site.PageUrl()}, temp.Path());
    EXPECT_EQ(listed.status, 0) << listed.err;
    const std::vector<std::string> urls = Lines(listed.out);
    for (const TFullSizeTruth& truth : site.Truth()) {
        EXPECT_EQ(std::count(urls.begin(), urls.end(), truth.Largest), 1) << truth.Largest;
        if (truth.Shown != truth.Largest) {
            EXPECT_EQ(std::count(urls.begin(), urls.end(), truth.Shown), 0) << truth.Shown;
        }
    }
}

}  // namespace
