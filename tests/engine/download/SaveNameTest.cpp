// A picture's part file put under its chosen name, over the file that stood there when the
// name was chosen, or beside a file another writer has put there since.
#include "engine/download/SaveName.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

// A part file in folder holding bytes.
void WritePart(TPartFile& part, const std::string& folder, const std::string& bytes)
{
    ASSERT_TRUE(part.Create(folder + "/"));
    ASSERT_TRUE(part.Write(bytes.data(), bytes.size()));
}

TEST(SaveName, ThePictureTakesItsNameUnlessAnotherWriterHasTakenIt)
{
    const struct {
        const char* what;
        bool fileWhenChosen;  // a file stood under the name when it was chosen
        bool fileAfter;       // another writer put one there after that
        bool ownName;
    } cases[] = {
        {"a free name", false, false, true},
        {"the file that stood there is replaced", true, false, true},
        {"another writer's file stays", false, true, false},
        {"a file put in place of the one that stood there stays", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTempFolder folder;
        const std::string path = folder / "a.png";
        if (c.fileWhenChosen)
            WriteBytes(path, "old");
        TSaveName name;
        name.Choose(path);
        // Written beside and moved in, so that it can never be the old file's inode again.
        if (c.fileAfter) {
            WriteBytes(folder / "theirs.tmp", "theirs");
            std::filesystem::rename(folder / "theirs.tmp", path);
        }
        TPartFile part;
        WritePart(part, folder.Path(), "picture");
        ASSERT_TRUE(name.Claim(part));
        EXPECT_TRUE(name.ListError().empty());
        const std::map<std::string, std::string> contents = FolderContents(folder.Path());
        if (c.ownName) {
            EXPECT_TRUE(name.TakenName().empty());
            EXPECT_EQ(name.SavedPath(), path);
            EXPECT_EQ(contents, (std::map<std::string, std::string>{{"a.png", "picture"}}));
            continue;
        }
        // The collector's rule: a time stamp before the name.
        const std::string taken = name.TakenName();
        EXPECT_EQ(taken.size(), std::string("20260101120000_a.png").size()) << taken;
        EXPECT_EQ(taken.substr(taken.size() - 6), "_a.png");
        EXPECT_EQ(name.SavedPath(), folder / taken);
        EXPECT_EQ(contents,
                  (std::map<std::string, std::string>{{"a.png", "theirs"}, {taken, "picture"}}));
    }
}

// The list names the file where the picture went, and is written again when saved already.
TEST(SaveName, AListAlreadySavedFollowsTheNameTaken)
{
    TTempFolder folder;
    const std::string path = folder / "a.png";
    auto list = std::make_shared<TListEntries>();
    const std::string address = "http://127.0.0.1/a.png";
    list->entries = {address + " " + path};
    list->savedTo = folder / "list.txt";
    WriteBytes(list->savedTo, list->entries[0] + "\n");
    TSaveName name;
    name.Choose(path);
    name.SetListEntry(TListedPicture(list, 0, address.size()));
    WriteBytes(path, "theirs");
    TPartFile part;
    WritePart(part, folder.Path(), "picture");
    ASSERT_TRUE(name.Claim(part));
    EXPECT_TRUE(name.ListError().empty()) << name.ListError();
    EXPECT_EQ(ReadBytes(list->savedTo), address + " " + name.SavedPath() + "\r\n");
}

TEST(SaveName, AFolderGoneFailsTheClaimAndLeavesNothing)
{
    TTempFolder folder;
    TTempFolder elsewhere;
    TSaveName name;
    name.Choose(elsewhere / "gone/a.png");
    TPartFile part;
    WritePart(part, folder.Path(), "picture");
    const TResult<void> claimed = name.Claim(part);
    ASSERT_FALSE(claimed);
    EXPECT_EQ(claimed.Error().reason, "No such file or directory");
    EXPECT_TRUE(folder.Tree().empty());
    EXPECT_TRUE(elsewhere.Tree().empty());
}

}  // namespace
