#include "FileSystem.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh folder that is also the working folder while the test runs, so that relative
// names stay inside it.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/imgarner-fs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        char previous[PATH_MAX];
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        previous_ = previous;
        ASSERT_EQ(chdir(root_.c_str()), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(previous_.c_str()), 0);
        fs::remove_all(root_);
    }

    std::string In(const std::string& name) const { return root_ + "/" + name; }

    std::string root_;
    std::string previous_;
};

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(FileSystemTest, ExistenceTellsFoldersFromFiles)
{
    WriteFile(In("file.txt"), "x");
    struct TCase {
        std::string path;
        bool folder;
        bool file;
    };
    const TCase cases[] = {
        {root_, true, false},
        {root_ + "/", true, false},
        {In("file.txt"), false, true},
        {In("missing"), false, false},
        {"", false, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(DirectoryExists(c.path), c.folder) << c.path;
        EXPECT_EQ(FileExists(c.path), c.file) << c.path;
    }
}

TEST_F(FileSystemTest, ForceDirectoriesFollowsTheFolderCreationRule)
{
    WriteFile(In("file.txt"), "x");
    enum TOutcome { kMade, kFailed, kThrows };
    struct TCase {
        std::string path;
        TOutcome outcome;
        std::string mustExist;     // relative to the test folder; empty: nothing
        std::string mustNotExist;  // relative to the test folder; empty: nothing
    };
    const TCase cases[] = {
        {In("plain"), kMade, "plain", ""},
        {In("trailing/"), kMade, "trailing", ""},
        {In("p1/p2/p3/"), kMade, "p1/p2/p3", ""},
        {root_, kMade, "", ""},
        {"/", kMade, "", ""},
        {"./rel", kMade, "rel", ""},
        {"zz", kMade, "", "zz"},  // shorter than three bytes counts as present
        {"zz/", kMade, "", "zz"},
        {In("file.txt/sub"), kFailed, "", "file.txt/sub"},
        {In("file.txt/sub/deeper"), kFailed, "", "file.txt/sub"},
        {"ab/cd", kFailed, "", "ab"},  // its short parent counts as present but is missing
        {"", kThrows, "", ""},
        {"abc", kThrows, "", "abc"},  // a bare name has an empty parent
        {"abc/", kThrows, "", "abc"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("\"" + c.path + "\"");
        switch (c.outcome) {
        case kMade:
            EXPECT_TRUE(ForceDirectories(c.path));
            break;
        case kFailed:
            EXPECT_FALSE(ForceDirectories(c.path));
            break;
        case kThrows:
            try {
                ForceDirectories(c.path);
                ADD_FAILURE() << "no EFileError";
            } catch (const EFileError& error) {
                EXPECT_STREQ(error.what(), "Unable to create directory");
            }
            break;
        }
        if (!c.mustExist.empty()) {
            EXPECT_TRUE(DirectoryExists(In(c.mustExist)));
        }
        if (!c.mustNotExist.empty()) {
            EXPECT_FALSE(fs::is_directory(In(c.mustNotExist)));
        }
    }
    EXPECT_EQ(ReadFile(In("file.txt")), "x");
}

TEST_F(FileSystemTest, WriteExclusiveFileCreatesOrReplacesWholeFiles)
{
    WriteFile(In("old.jpg"), std::string(5000, 'o'));
    fs::create_directory(In("folder"));
    struct TCase {
        std::string path;
        std::string data;
        TWriteResult result;
    };
    const TCase cases[] = {
        {In("new.jpg"), std::string("GIF89a\0\xff", 8), TWriteResult::Written},
        {In("old.jpg"), "short", TWriteResult::Written},
        {In("empty.gif"), "", TWriteResult::Written},
        {In("missing/p.jpg"), "x", TWriteResult::OpenFailed},
        {In("folder"), "x", TWriteResult::OpenFailed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(WriteExclusiveFile(c.path, c.data), c.result);
        if (c.result == TWriteResult::Written) {
            EXPECT_EQ(ReadFile(c.path), c.data);
        }
    }
    EXPECT_FALSE(fs::exists(In("missing")));
}

TEST_F(FileSystemTest, WriteExclusiveFileLeavesAFileHeldByAnotherWriterAlone)
{
    const std::string path = In("held.jpg");
    WriteFile(path, "the holder's picture");
    const int holder = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(WriteExclusiveFile(path, "intruder"), TWriteResult::OpenFailed);
    EXPECT_EQ(ReadFile(path), "the holder's picture");

    close(holder);
    EXPECT_EQ(WriteExclusiveFile(path, "next"), TWriteResult::Written);
    EXPECT_EQ(ReadFile(path), "next");
}
