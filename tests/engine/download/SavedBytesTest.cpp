// Which file already holds a picture's bytes.
#include "engine/download/PictureRules.h"
#include "engine/download/SavedBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Bytes a folder held before the process wrote to it are known under their file's name,
// the picture's own name first; a file the folder no longer holds as listed is none.
TEST(SavedBytes, AFolderListedBeforeItsWritesKnowsItsEarlierFiles)
{
    TTempFolder temp;
    const std::string folder = temp.Path() + "/";
    WriteBytes(temp / "one.png", "same bytes");
    WriteBytes(temp / "two.png", "same bytes");
    WriteBytes(temp / "gone.png", "gone bytes");
    WriteBytes(temp / "other.png", "other byte");
    TSavedBytes saved;
    saved.NoteFolder(folder);
    WriteBytes(temp / "later.png", "later byte");
    std::remove((temp / "gone.png").c_str());
    const auto factsOf = [](const std::string& bytes) {
        TPictureFactsReader reader;
        reader.Take(bytes.data(), bytes.size());
        return reader.Finish();
    };
    EXPECT_EQ(saved.EarlierFile(factsOf("same bytes"), folder, folder + "two.png"),
              folder + "two.png");
    EXPECT_NE(saved.EarlierFile(factsOf("same bytes"), folder, ""), "");
    EXPECT_EQ(saved.EarlierFile(factsOf("gone bytes"), folder, ""), "");
    EXPECT_EQ(saved.EarlierFile(factsOf("later byte"), folder, ""), "");
    EXPECT_EQ(saved.EarlierFile(factsOf("same bytes"), temp / "elsewhere/", ""), "");

    TPictureRules rules;
    rules.SkipRepeats = true;
    const TPictureVerdict verdict =
        JudgePicture(factsOf("other byte"), rules, saved, folder + "new.png", "");
    EXPECT_EQ(verdict.Reason, "与已有的 other.png 内容相同");
    EXPECT_EQ(JudgePicture(factsOf("other byte"), rules, saved, folder + "x.png", "").File,
              folder + "other.png");
    EXPECT_TRUE(JudgePicture(factsOf("later byte"), rules, saved, folder + "l.png", "").Keep);
}

}  // namespace
