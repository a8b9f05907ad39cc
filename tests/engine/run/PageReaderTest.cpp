/*
 * Tests two parts of the page reader. IsItemPageAddress must accept an address only by its own
 * host, whatever the case. SetSaveDir must store the folder with a trailing slash and create it.
 * The second test runs in a temp folder that is also the working folder, so relative names land
 * there.
 */
#include "TempFolder.h"
#include "TestRun.h"
#include "engine/run/PageReader.h"
#include "engine/run/StartAddress.h"
#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A fresh folder that is also the working folder while the test runs.
class ReadItemThrTest : public ::testing::Test {
protected:
    // Relative cases such as "./rel" and "bare" resolve inside this folder.
    TWorkingTempFolder folder_;
};

}  // namespace

// Only the host decides. A known host found in the query, in the path or as the start of another
// host gives false. Upper case, a port and https still give true; an empty address gives false.
TEST(PageReader, AddressPicksTheCollectorByItsOwnHostInAnyCase)
{
    const TSettings settings = FastTestSettings();
    const std::string item = settings.ItemHost;
    const std::string mall = settings.MallHost;
    const std::pair<std::string, bool> cases[] = {
        {"http://" + item + "/item.htm?id=1", true},
        {"http://127.0.0.1:1/go.htm?to=http://" + item + "/x", false},
        {"http://127.0.0.1/" + item + "/item.htm", false},
        {"http://shop.example/" + item, false},
        {"https://" + UpperAscii(item) + "/item.htm?id=1", true},
        {"http://" + mall + "/item.htm?id=2", true},
        {"http://127.0.0.1:1/?m=" + mall, false},
        {"http://" + UpperAscii(mall) + ":8080/item.htm?id=2", true},
        {"http://" + item + ".example/item.htm", false},
        {"http://shop.example/list.htm", false},
        {"", false},
    };
    for (const auto& [url, isItem] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(IsItemPageAddress(url, settings), isItem);
    }
}

TEST_F(ReadItemThrTest, SetSaveDirEndsTheFolderWithASlashAndMakesIt)
{
    // A plain file, so a folder below it cannot be made.
    WriteBytes(folder_ / "file.txt", "x");
    struct TCase {
        std::string dir;
        // The path as expected after SetSaveDir, with exactly one trailing slash.
        std::string stored;
        // Whether a folder exists at the stored path afterwards.
        bool made;
    };
    const TCase cases[] = {
        {folder_ / "pics", folder_ / "pics/", true},
        {folder_ / "kept/", folder_ / "kept/", true},
        {folder_ / "a/b/c", folder_ / "a/b/c/", true},
        {folder_.Path(), folder_.Path() + "/", true},
        {"./rel", "./rel/", true},
        {folder_ / "file.txt/sub", folder_ / "file.txt/sub/", false},
        {"bare", "bare/", false},  // a bare name cannot be made; nothing is reported
        {"", "./", true},
    };
    TTestEngine test;
    for (const TCase& c : cases) {
        SCOPED_TRACE("\"" + c.dir + "\"");
        // A fresh reader for each case, built from a new run of the same engine.
        TPageReader reader(test.NewRun());
        reader.SetSaveDir(c.dir);
        // Checking is_directory on the stored form covers both the added slash and the creation.
        EXPECT_EQ(std::filesystem::is_directory(c.stored), c.made);
    }
}
