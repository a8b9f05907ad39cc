/*
 * Tests TPictureList: which addresses count as already added, what SaveList writes, how it fails,
 * and that it replaces links at the list file's name rather than writing through them. Each case
 * builds a fresh list with AddPicture, then checks HasAddress or reads the saved file's bytes back
 * from a TTempFolder. The last test also keeps the TListedPicture that AddPicture returns, whose
 * MovedTo writes the list again with the new path.
 */
#include "engine/download/PictureList.h"

#include "TempFolder.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace {

// The cases show the rule: scheme and host match in any case, http with :80 matches no port, %7E
// matches ~, and escape hex matches in either case. Path and query case, another scheme or port,
// and %2F against a real / all differ.
TEST(PictureList, RepeatTest)
{
    // One save path for every case, so only the address decides.
    const std::string path = "/save/p.jpg";
    // The addresses added in order, then the one asked about and whether it is found.
    const struct {
        std::vector<std::string> added;
        std::string address;
        bool found;
    } cases[] = {
        {{}, "http://h/a.jpg", false},
        {{"http://h/a.jpg"}, "http://h/a.jpg", true},
        {{"http://h/a.jpg"}, "HTTP://H/a.jpg", true},
        {{"http://h/b.jpg", "HTTP://H:80/a.jpg"}, "http://h/a.jpg", true},
        {{"http://h/a%7Eb.jpg"}, "http://h/a~b.jpg", true},
        {{"http://h/a%2fb.jpg"}, "http://h/a%2Fb.jpg", true},
        {{"http://h/a.jpg"}, "HTTP://H/A.JPG", false},
        {{"http://h/cs/aBc9.jpg"}, "http://h/cs/AbC9.jpg", false},
        {{"http://h/a.jpg"}, "https://h/a.jpg", false},
        {{"http://h/a.jpg"}, "http://h:8080/a.jpg", false},
        {{"http://h/a.jpg"}, "http://h/b.jpg", false},
        {{"http://h/a.jpg"}, "http://h/a", false},
        {{"http://h/a.jpg"}, "http://h/a.jpg2", false},
        {{"http://h/a.jpg"}, "", false},
        {{"http://h/a%2Fb.jpg"}, "http://h/a/b.jpg", false},
        {{"http://h/s.php?id=3"}, "http://h/s.php?id=3", true},
        {{"http://h/s.php?id=3"}, "http://h/s.php?ID=3", false},
        {{"http://h/s.php?id=3"}, "http://h/s.php?id", false},
    };
    for (const auto& c : cases) {
        // A fresh list per case, so no earlier case's addresses leak in.
        TPictureList list;
        for (const std::string& address : c.added)
            list.AddPicture(address, path);
        // Streaming the address names the failing case.
        EXPECT_EQ(list.HasAddress(c.address), c.found) << c.address;
    }
}

// One "address=path\r\n" line per AddPicture, in order, with duplicates kept and nothing escaped:
// '=' in a query, LF, CR and bytes above 0x7F go out as given. An empty list gives an empty file.
TEST(PictureList, ListFileReplacesAnEarlierOneByteForByte)
{
    // Bytes above 0x7F, to show the path is not re-encoded.
    const std::string high = "\xb1\xa6\xb1\xb4";
    const struct {
        std::vector<std::pair<std::string, std::string>> added;
        std::string file;
    } cases[] = {
        {{}, ""},
        {{{"http://h/a.jpg", "/s/a.jpg"}, {"http://h/a.jpg", "/s/a.jpg"}},
         "http://h/a.jpg=/s/a.jpg\r\nhttp://h/a.jpg=/s/a.jpg\r\n"},
        {{{"http://h/s.php?id=3", "/s/" + high + ".gif"}, {"http://h/x\ny", "/s/b\r.jpg"}},
         "http://h/s.php?id=3=/s/" + high + ".gif\r\nhttp://h/x\ny=/s/b\r.jpg\r\n"},
    };
    for (const auto& c : cases) {
        TTempFolder folder;
        const std::string listFile = folder / "piclist.txt";
        // Earlier content longer than any expected file: a tail left over from it would show in
        // the comparison.
        WriteBytes(listFile, std::string(500, 'E') + "\r\n");
        TPictureList list;
        for (const auto& [address, path] : c.added)
            list.AddPicture(address, path);
        EXPECT_TRUE(list.SaveList(listFile));
        EXPECT_EQ(ReadBytes(listFile), c.file);
    }
}

// A failed save gives a TResult whose reason is the path followed by the system's error text.
TEST(PictureList, ListFileThatCannotBeMadeFails)
{
    TTempFolder folder;
    // A directory at the list file's name makes opening it fail.
    std::filesystem::create_directory(folder / "piclist.txt");
    TPictureList list;
    list.AddPicture("http://h/a.jpg", "/s/a.jpg");
    const std::pair<std::string, std::string> cases[] = {
        {folder / "missing/piclist.txt", ": No such file or directory"},
        {folder / "piclist.txt", ": Is a directory"},
    };
    for (const auto& [path, why] : cases) {
        const TResult<void> saved = list.SaveList(path);
        ASSERT_FALSE(saved) << path;
        EXPECT_EQ(saved.Error().reason, path + why);
    }
    // Saving does not make a missing parent folder.
    EXPECT_FALSE(PathExists(folder / "missing"));
}

// Every list file is replaced whole in its folder: a link at its name, leading out of the
// folder or nowhere, is replaced itself, and what it leads to stays as it was. So it is
// when the list is written again because a picture had to take another name.
TEST(PictureList, ListFilesNeverFollowALink)
{
    for (const std::string name : {"piclist.txt", "mainpiclist.txt", "descpiclist.txt"}) {
        // A link to an existing file and one that leads nowhere.
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(name + (dangling ? ", dangling" : ", to a file"));
            TTempFolder folder;
            TTempFolder outside;
            const std::string target = outside / "target.txt";
            if (!dangling)
                WriteBytes(target, "outside");
            const std::string listFile = folder / name;
            // The link leads out of the folder being saved into.
            std::filesystem::create_symlink(target, listFile);
            TPictureList list;
            // Kept so that its picture can be moved later.
            const TListedPicture entry = list.AddPicture("http://h/a.jpg", folder / "a.jpg");
            list.AddPicture("http://h/c.jpg", folder / "c.jpg");

            EXPECT_TRUE(list.SaveList(listFile));
            EXPECT_FALSE(std::filesystem::is_symlink(listFile));
            EXPECT_EQ(ReadBytes(listFile), "http://h/a.jpg=" + (folder / "a.jpg") +
                                               "\r\nhttp://h/c.jpg=" + (folder / "c.jpg") +
                                               "\r\n");
            // The link is put back, so the rewrite by MovedTo meets one too.
            std::filesystem::remove(listFile);
            std::filesystem::create_symlink(target, listFile);
            // MovedTo reports success and the list keeps its order with b.jpg in place of a.jpg.
            EXPECT_TRUE(entry.MovedTo(folder / "b.jpg"));
            EXPECT_FALSE(std::filesystem::is_symlink(listFile));
            EXPECT_EQ(ReadBytes(listFile), "http://h/a.jpg=" + (folder / "b.jpg") +
                                               "\r\nhttp://h/c.jpg=" + (folder / "c.jpg") +
                                               "\r\n");
            // Only the list file is left: no temporary file stays, and the pictures are only
            // named, never written.
            EXPECT_EQ(folder.Tree(), std::vector<std::string>{name});
            // A dangling link's target is not made.
            EXPECT_EQ(outside.Tree(),
                      dangling ? std::vector<std::string>{}
                               : std::vector<std::string>{"target.txt"});
            if (!dangling) {
                EXPECT_EQ(ReadBytes(target), "outside");
            }
        }
    }
}

}  // namespace
