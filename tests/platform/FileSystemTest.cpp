#include "TempFolder.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Relative names stay inside the test's own folder.
class FileSystemTest : public ::testing::Test {
protected:
    TWorkingTempFolder folder_;
};

}  // namespace

TEST_F(FileSystemTest, PathExistsForFilesFoldersAndLinksThatLeadNowhere)
{
    WriteBytes(folder_ / "file.txt", "x");
    fs::create_symlink(folder_ / "missing", folder_ / "dangling");
    const std::pair<std::string, bool> cases[] = {
        {folder_.Path(), true},
        {folder_.Path() + "/", true},
        {folder_ / "file.txt", true},
        {folder_ / "dangling", true},
        {folder_ / "missing", false},
        {"", false},
    };
    for (const auto& [path, exists] : cases)
        EXPECT_EQ(PathExists(path), exists) << path;
}

TEST_F(FileSystemTest, MakeFoldersMakesEveryLevelOrNamesTheOneThatFailed)
{
    WriteBytes(folder_ / "file.txt", "x");
    const std::string notFolder = ": Not a directory";
    struct TCase {
        std::string path;
        std::string error;
        std::string mustExist;  // relative to the test folder; empty: nothing
    };
    const std::string nowhere = kNoFolderAbove;
    const TCase cases[] = {
        {folder_ / "plain", "", "plain"},
        {folder_ / "trailing/", "", "trailing"},
        {folder_ / "p1/p2/p3/", "", "p1/p2/p3"},
        {folder_ / "p1/p2", "", "p1/p2"},
        {folder_.Path(), "", ""},
        {"/", "", ""},
        {"./rel", "", "rel"},
        {"zz", "", ""},  // shorter than three bytes counts as present
        {"zz/", "", ""},
        {"abc/def/", "", "abc/def"},
        {"bare", nowhere, ""},  // a bare name has no folder above it
        {"bare/", nowhere, ""},
        {"abc", "", "abc"},  // ...unless it is one already
        {folder_ / "file.txt", (folder_ / "file.txt") + notFolder, ""},
        {folder_ / "file.txt/sub", (folder_ / "file.txt/sub") + notFolder, ""},
        {folder_ / "file.txt/sub/deeper", (folder_ / "file.txt/sub") + notFolder, ""},
        {"", nowhere, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("\"" + c.path + "\"");
        EXPECT_EQ(MakeFolders(c.path), c.error);
        if (!c.mustExist.empty()) {
            EXPECT_TRUE(fs::is_directory(folder_ / c.mustExist));
        }
    }
    EXPECT_EQ(ReadBytes(folder_ / "file.txt"), "x");
    EXPECT_FALSE(fs::exists(folder_ / "zz"));
    EXPECT_FALSE(fs::exists(folder_ / "bare"));
}

TEST_F(FileSystemTest, WriteExclusiveFileCreatesOrReplacesWholeFiles)
{
    WriteBytes(folder_ / "old.jpg", std::string(5000, 'o'));
    fs::create_directory(folder_ / "folder");
    struct TCase {
        std::string path;
        std::string data;
        TWriteResult result;
    };
    const TCase cases[] = {
        {folder_ / "new.jpg", std::string("GIF89a\0\xff", 8), TWriteResult::Written},
        {folder_ / "old.jpg", "short", TWriteResult::Written},
        {folder_ / "empty.gif", "", TWriteResult::Written},
        {folder_ / "missing/p.jpg", "x", TWriteResult::OpenFailed},
        {folder_ / "folder", "x", TWriteResult::OpenFailed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(WriteExclusiveFile(c.path, c.data), c.result);
        if (c.result == TWriteResult::Written) {
            EXPECT_EQ(ReadBytes(c.path), c.data);
        }
    }
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

TEST_F(FileSystemTest, WriteExclusiveFileLeavesAFileHeldByAnotherWriterAlone)
{
    const std::string path = folder_ / "held.jpg";
    WriteBytes(path, "the holder's picture");
    const int holder = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(WriteExclusiveFile(path, "intruder"), TWriteResult::OpenFailed);
    EXPECT_EQ(ReadBytes(path), "the holder's picture");

    close(holder);
    EXPECT_EQ(WriteExclusiveFile(path, "next"), TWriteResult::Written);
    EXPECT_EQ(ReadBytes(path), "next");
}

TEST_F(FileSystemTest, PartFileBecomesThePictureOnlyWhenCommitted)
{
    WriteBytes("pic.jpg", "older picture");
    {
        TPartFile part;
        ASSERT_TRUE(part.Create(folder_.Path()));
        EXPECT_TRUE(IsPartFileName(fs::path(part.Path()).filename().string()));
        ASSERT_TRUE(part.Write("new ", 4));
        ASSERT_TRUE(part.Write("picture", 7));
        // Until the commit the old picture stays whole and the new one is hidden.
        EXPECT_EQ(ReadBytes("pic.jpg"), "older picture");
        ASSERT_TRUE(part.Commit(folder_ / "pic.jpg"));
    }
    EXPECT_EQ(folder_.Tree(), std::vector<std::string>{"pic.jpg"});
    EXPECT_EQ(ReadBytes("pic.jpg"), "new picture");
}

TEST_F(FileSystemTest, PartFileDroppedOrFailingLeavesNothing)
{
    {
        TPartFile part;
        ASSERT_TRUE(part.Create(""));
        ASSERT_TRUE(part.Write("half", 4));
    }
    {
        TPartFile part;
        ASSERT_TRUE(part.Create(folder_.Path()));
        EXPECT_FALSE(part.Commit(folder_ / "missing/pic.jpg"));
    }
    TPartFile nowhere;
    EXPECT_FALSE(nowhere.Create(folder_ / "missing"));
    EXPECT_FALSE(nowhere.Write("x", 1));
    EXPECT_TRUE(folder_.Tree().empty());
}

TEST_F(FileSystemTest, LeftoverPartFilesGoUnlessAWriterHoldsThem)
{
    WriteBytes(".imgarner-dead01.part", "left by a killed run");
    WriteBytes(".imgarner-.part", "too short for a part name");
    WriteBytes("imgarner-x.part", "a picture's own name");
    WriteBytes(".imgarner-x.jpg", "another picture");
    TPartFile living;
    ASSERT_TRUE(living.Create(folder_.Path()));
    const std::string livingName = fs::path(living.Path()).filename().string();

    EXPECT_EQ(RemoveLeftoverPartFiles(folder_.Path()), 1);
    std::vector<std::string> expected = {".imgarner-.part", ".imgarner-x.jpg", livingName,
                                         "imgarner-x.part"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_.Tree(), expected);
}

TEST(FolderOfPath, KeepsEverythingUpToTheLastSlash)
{
    EXPECT_EQ(FolderOfPath("/a/b/pic.jpg"), "/a/b/");
    EXPECT_EQ(FolderOfPath("/pic.jpg"), "/");
    EXPECT_EQ(FolderOfPath("pic.jpg"), "");
}
