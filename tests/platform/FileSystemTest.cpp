#include "TempFolder.h"
#include "PartFiles.h"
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

// "claimed", "taken", or "failed: " and the reason, so that a table can name each outcome.
std::string Outcome(const TResult<TPartFile::TClaim>& claim)
{
    if (!claim)
        return "failed: " + claim.Error().reason;
    return claim.Value() == TPartFile::TClaim::Claimed ? "claimed" : "taken";
}

std::string Outcome(const TResult<void>& result)
{
    return result ? "done" : "failed: " + result.Error().reason;
}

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
        const TResult<void> made = MakeFolders(c.path);
        EXPECT_EQ(made ? "" : made.Error().reason, c.error);
        if (!c.mustExist.empty()) {
            EXPECT_TRUE(fs::is_directory(folder_ / c.mustExist));
        }
    }
    EXPECT_EQ(ReadBytes(folder_ / "file.txt"), "x");
    EXPECT_FALSE(fs::exists(folder_ / "zz"));
    EXPECT_FALSE(fs::exists(folder_ / "bare"));
}

TEST_F(FileSystemTest, PartFileBecomesThePictureOnlyWhenClaimed)
{
    WriteBytes("pic.jpg", "older picture");
    {
        TPartFile part;
        ASSERT_TRUE(part.Create(folder_.Path()));
        EXPECT_TRUE(IsPartFileName(fs::path(part.Path()).filename().string()));
        ASSERT_TRUE(part.Write("new ", 4));
        ASSERT_TRUE(part.Write("picture", 7));
        // Until the claim the old picture stays whole and the new one is hidden.
        EXPECT_EQ(ReadBytes("pic.jpg"), "older picture");
        ASSERT_EQ(Outcome(part.Claim(folder_ / "pic.jpg", FileIdAt("pic.jpg"))), "claimed");
    }
    EXPECT_EQ(folder_.Tree(), std::vector<std::string>{"pic.jpg"});
    EXPECT_EQ(ReadBytes("pic.jpg"), "new picture");
}

// A name is taken only when it is free, or when it still holds the very file that stood
// there when it was chosen; another writer's file, or a link, is never replaced.
TEST_F(FileSystemTest, AClaimNeverReplacesAnotherWritersFile)
{
    enum TBefore { Nothing, Seen, ReplacedSinceSeen, RemovedSinceSeen, DanglingLink, Folder };
    const struct {
        const char* name;
        TBefore before;
        bool withSeen;
        std::string claim;
    } cases[] = {
        {"free name", Nothing, false, "claimed"},
        {"another's file", Seen, false, "taken"},
        {"the file seen", Seen, true, "claimed"},
        {"replaced since", ReplacedSinceSeen, true, "taken"},
        {"removed since", RemovedSinceSeen, true, "claimed"},
        {"dangling link", DanglingLink, false, "taken"},
        {"folder seen", Folder, true, "failed: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        const std::string path = folder / "pic.jpg";
        std::optional<TFileId> seen;
        if (c.before == Folder) {
            fs::create_directory(path);
            WriteBytes(path + "/inside.jpg", "inside");
            seen = FileIdAt(path);
        } else if (c.before != Nothing && c.before != DanglingLink) {
            WriteBytes(path, "seen");
            seen = FileIdAt(path);
        }
        if (c.before == ReplacedSinceSeen) {
            WriteBytes(folder / "other", "another writer's");
            fs::rename(folder / "other", path);
        }
        if (c.before == RemovedSinceSeen)
            fs::remove(path);
        if (c.before == DanglingLink)
            fs::create_symlink(folder / "nowhere", path);
        const std::string there =
            c.before == Seen || c.before == ReplacedSinceSeen ? ReadBytes(path) : "";

        TPartFile part;
        ASSERT_TRUE(part.Create(folder.Path()));
        ASSERT_TRUE(part.Write("mine", 4));
        EXPECT_EQ(Outcome(part.Claim(path, c.withSeen ? seen : std::nullopt)), c.claim);
        if (c.claim == "claimed") {
            EXPECT_EQ(folder.Tree(), std::vector<std::string>{"pic.jpg"});
            EXPECT_EQ(ReadBytes(path), "mine");
            continue;
        }
        if (c.claim != "taken") {
            EXPECT_EQ(folder.Tree(), (std::vector<std::string>{"pic.jpg", "pic.jpg/inside.jpg"}));
            continue;
        }
        // Refused, the part waits for the next name; the file there is untouched.
        EXPECT_EQ(folder.Tree().size(), 2u);
        if (c.before == DanglingLink) {
            EXPECT_TRUE(fs::is_symlink(path));
        } else {
            EXPECT_EQ(ReadBytes(path), there);
        }
        EXPECT_EQ(Outcome(part.Claim(folder / "next.jpg")), "claimed");
        EXPECT_EQ(ReadBytes(folder / "next.jpg"), "mine");
    }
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
        EXPECT_EQ(Outcome(part.Claim(folder_ / "missing/pic.jpg")),
                  "failed: No such file or directory");
        // Once failed, the part is gone: a second claim has nothing to place.
        EXPECT_EQ(Outcome(part.Claim(folder_ / "pic.jpg")), "failed: No such file or directory");
    }
    TPartFile nowhere;
    EXPECT_EQ(Outcome(nowhere.Create(folder_ / "missing")), "failed: No such file or directory");
    EXPECT_EQ(Outcome(nowhere.Write("x", 1)), "failed: Bad file descriptor");
    EXPECT_TRUE(folder_.Tree().empty());
}

// Only a part file whose process is gone is a leftover: one of a living process stays, and
// so does every file merely named like one, a picture of an earlier run among them.
TEST_F(FileSystemTest, LeftoverPartFilesGoOnlyWhenTheirProcessIsGone)
{
    const std::string deadPid = PartFileName(999999999, 1, "AbC123");
    // pid 1 lives, but it did not start at tick 1: that pid was used by another process.
    const std::string pidUsedAgain = PartFileName(1, 1, "AbC123");
    WriteBytes(deadPid, "left by a killed run");
    WriteBytes(pidUsedAgain, "left by a killed run");
    WriteBytes(".imgarner-dead01.part", "a picture an earlier run saved");
    WriteBytes(".imgarner-x.part", "a picture an earlier run saved");
    WriteBytes(".imgarner-.part", "too short for a part name");
    WriteBytes("imgarner-x.part", "a picture's own name");
    WriteBytes(".imgarner-x.jpg", "another picture");
    TPartFile living;
    ASSERT_TRUE(living.Create(folder_.Path()));
    const std::string livingName = fs::path(living.Path()).filename().string();

    EXPECT_EQ(RemoveLeftoverPartFiles(folder_.Path()), 2);
    std::vector<std::string> expected = {".imgarner-.part", ".imgarner-dead01.part",
                                         ".imgarner-x.jpg", ".imgarner-x.part", livingName,
                                         "imgarner-x.part"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_.Tree(), expected);
}

// The list files are replaced whole, never written through a link: a link at the list's
// name, leading out of the folder or nowhere, is itself replaced and its target untouched.
TEST_F(FileSystemTest, ReplaceFileWholeNeverFollowsALink)
{
    TTempFolder outside;
    WriteBytes(outside / "precious.txt", "not the program's");
    const struct {
        const char* name;
        std::string linkTarget;  // empty: a plain file is there
    } cases[] = {
        {"plain file", ""},
        {"link to a file outside", outside / "precious.txt"},
        {"dangling link", outside / "created-outside.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        const std::string path = folder / "piclist.txt";
        if (c.linkTarget.empty())
            WriteBytes(path, std::string(500, 'E'));
        else
            fs::create_symlink(c.linkTarget, path);
        EXPECT_TRUE(ReplaceFileWhole(path, "a=b\r\n"));
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_EQ(ReadBytes(path), "a=b\r\n");
        EXPECT_EQ(folder.Tree(), std::vector<std::string>{"piclist.txt"});
    }
    EXPECT_EQ(outside.Tree(), std::vector<std::string>{"precious.txt"});
    EXPECT_EQ(ReadBytes(outside / "precious.txt"), "not the program's");
}

TEST(FolderOfPath, KeepsEverythingUpToTheLastSlash)
{
    EXPECT_EQ(FolderOfPath("/a/b/pic.jpg"), "/a/b/");
    EXPECT_EQ(FolderOfPath("/pic.jpg"), "/");
    EXPECT_EQ(FolderOfPath("pic.jpg"), "");
}
