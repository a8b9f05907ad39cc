#include "engine/download/PictureList.h"

#include "TempFolder.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace {

TEST(PictureList, RepeatTest)
{
    const std::string path = "/save/p.jpg";
    const struct {
        std::vector<std::string> added;
        std::string address;
        bool found;
    } cases[] = {
        {{}, "http://h/a.jpg", false},
        {{"http://h/a.jpg"}, "http://h/a.jpg", true},
        {{"http://h/a.jpg"}, "HTTP://H/A.JPG", true},
        {{"http://h/b.jpg", "HTTP://H/A.JPG"}, "http://h/a.jpg", true},
        {{"http://h/a.jpg"}, "http://h/b.jpg", false},
        {{"http://h/a.jpg"}, "http://h/a", false},
        {{"http://h/a.jpg"}, "http://h/a.jpg2", false},
        {{"http://h/a.jpg"}, "", false},
        {{"http://h/[.jpg"}, "http://h/{.jpg", false},
        {{"http://h/@.jpg"}, "http://h/`.jpg", false},
        {{"http://h/s.php?id=3"}, "http://h/s.php?id=3", false},
        {{"http://h/s.php?id=3"}, "http://h/s.php?id", true},
        {{"http://h/s.php?id=3"}, "http://h/S.PHP?ID", true},
    };
    for (const auto& c : cases) {
        TPictureList list;
        for (const std::string& address : c.added)
            list.AddPicture(address, path);
        EXPECT_EQ(list.HasAddress(c.address), c.found) << c.address;
    }
}

TEST(PictureList, ListFileReplacesAnEarlierOneByteForByte)
{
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
        WriteBytes(listFile, std::string(500, 'E') + "\r\n");
        TPictureList list;
        for (const auto& [address, path] : c.added)
            list.AddPicture(address, path);
        list.SaveList(listFile);
        EXPECT_EQ(ReadBytes(listFile), c.file);
    }
}

TEST(PictureList, ListFileThatCannotBeMadeFails)
{
    TTempFolder folder;
    std::filesystem::create_directory(folder / "piclist.txt");
    TPictureList list;
    list.AddPicture("http://h/a.jpg", "/s/a.jpg");
    EXPECT_THROW(list.SaveList(folder / "missing/piclist.txt"), EFileError);
    EXPECT_THROW(list.SaveList(folder / "piclist.txt"), EFileError);
    EXPECT_FALSE(PathExists(folder / "missing"));
}

}  // namespace
