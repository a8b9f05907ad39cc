// Which file already holds a picture's bytes.
#include "engine/download/PictureRules.h"
#include "engine/download/SavedBytes.h"
#include "PartFiles.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TPictureFacts FactsOf(const std::string& bytes)
{
    TPictureFactsReader reader(false);
    reader.Take(bytes.data(), bytes.size());
    return reader.Finish();
}

// Bytes a folder held before the process wrote to it are known under their file's name,
// the picture's own name first; a file the folder no longer holds as listed is none.
TEST(SavedBytes, AFolderListedBeforeItsWritesKnowsItsEarlierFiles)
{
    TTempFolder temp;
    TTempFolder parts;
    const std::string folder = temp.Path() + "/";
    WriteBytes(temp / "one.png", "same bytes");
    WriteBytes(temp / "two.png", "same bytes");
    WriteBytes(temp / "gone.png", "gone bytes");
    WriteBytes(temp / "other.png", "other byte");
    TSavedBytes saved;
    saved.NoteFolder(folder);
    WriteBytes(temp / "later.png", "later byte");
    std::remove((temp / "gone.png").c_str());
    const auto earlier = [&](const std::string& bytes, const std::string& in,
                             const std::string& preferred) {
        return saved.EarlierFile(FactsOf(bytes), *PartHolding(parts.Path(), bytes), in,
                                 preferred);
    };
    EXPECT_EQ(earlier("same bytes", folder, folder + "two.png"), folder + "two.png");
    EXPECT_NE(earlier("same bytes", folder, ""), "");
    EXPECT_EQ(earlier("gone bytes", folder, ""), "");
    EXPECT_EQ(earlier("later byte", folder, ""), "");
    EXPECT_EQ(earlier("same bytes", temp / "elsewhere/", ""), "");

    TPictureRules rules;
    rules.SkipRepeats = true;
    const auto judge = [&](const std::string& bytes, const std::string& path) {
        return JudgePicture(FactsOf(bytes), rules, saved, *PartHolding(parts.Path(), bytes),
                            path, "");
    };
    EXPECT_EQ(judge("other byte", folder + "new.png").Reason, "与已有的 other.png 内容相同");
    EXPECT_EQ(judge("other byte", folder + "x.png").File, folder + "other.png");
    EXPECT_TRUE(judge("later byte", folder + "l.png").Keep);
}

// Size and fast hash only point at a file that may hold the same bytes: a picture whose
// facts match an earlier file's but whose bytes differ (a crafted collision) is kept, and
// a true repeat is still found, whether the earlier bytes were saved by this run, listed in
// the folder, or stand under the picture's own name.
TEST(SavedBytes, EqualSizeAndHashCountOnlyWhenTheBytesAreEqual)
{
    const std::string first = "first byte";
    const std::string forged = "forged one";
    enum TEarlier { SavedByTheRun, InTheFolder, UnderItsOwnName };
    const struct {
        const char* name;
        TEarlier earlier;
        const char* reason;
    } cases[] = {
        {"saved by the run", SavedByTheRun, "与 first.png 内容相同"},
        {"in the folder", InTheFolder, "与已有的 first.png 内容相同"},
        {"under its own name", UnderItsOwnName, "与已有的 first.png 内容相同"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder temp;
        TTempFolder parts;
        const std::string folder = temp.Path() + "/";
        const std::string firstPath = folder + "first.png";
        const std::string own = c.earlier == UnderItsOwnName ? firstPath : "";
        TPictureRules rules;
        rules.SkipRepeats = true;
        TSavedBytes saved;
        // Every picture below claims the first one's size and hash.
        const TPictureFacts claimed = FactsOf(first);
        ASSERT_EQ(claimed.Bytes, static_cast<int64_t>(forged.size()));
        if (c.earlier == SavedByTheRun) {
            saved.NoteFolder(folder);
            const auto part = PartHolding(parts.Path(), first);
            ASSERT_TRUE(JudgePicture(claimed, rules, saved, *part, firstPath, "").Keep);
            ASSERT_TRUE(part->Claim(firstPath));
        } else {
            WriteBytes(firstPath, first);
            if (c.earlier == InTheFolder)
                saved.NoteFolder(folder);
        }

        const TPictureVerdict forgery = JudgePicture(
            claimed, rules, saved, *PartHolding(parts.Path(), forged), folder + "forged.png", own);
        EXPECT_TRUE(forgery.Keep) << forgery.Reason;
        const TPictureVerdict repeat = JudgePicture(
            claimed, rules, saved, *PartHolding(parts.Path(), first), folder + "again.png", own);
        EXPECT_FALSE(repeat.Keep);
        EXPECT_EQ(repeat.Reason, c.reason);
        EXPECT_EQ(repeat.File, firstPath);
    }
}

// Two pictures of different bytes under one size and hash each keep their own file: a
// repeat of the second is found in it, past the first.
TEST(SavedBytes, ACollisionKeptIsFoundAgainForItsOwnRepeats)
{
    TTempFolder temp;
    TTempFolder parts;
    const std::string folder = temp.Path() + "/";
    TPictureRules rules;
    rules.SkipRepeats = true;
    TSavedBytes saved;
    saved.NoteFolder(folder);
    const TPictureFacts claimed = FactsOf("first byte");
    for (const auto& [bytes, name] : {std::pair{"first byte", "a.png"}, {"forged one", "b.png"}}) {
        const auto part = PartHolding(parts.Path(), bytes);
        ASSERT_TRUE(JudgePicture(claimed, rules, saved, *part, folder + name, "").Keep);
        ASSERT_TRUE(part->Claim(folder + name));
    }
    EXPECT_EQ(JudgePicture(claimed, rules, saved, *PartHolding(parts.Path(), "forged one"),
                           folder + "c.png", "")
                  .File,
              folder + "b.png");
}

// Bytes placed under another name than the one they were noted at, that name being taken
// by then, are found under the name they went to.
TEST(SavedBytes, BytesPlacedUnderAnotherNameAreFoundThere)
{
    TTempFolder temp;
    TTempFolder parts;
    const std::string folder = temp.Path() + "/";
    WriteBytes(folder + "a.png", "older byte");
    TPictureRules rules;
    rules.SkipRepeats = true;
    TSavedBytes saved;
    const TPictureFacts facts = FactsOf("newer byte");
    const auto part = PartHolding(parts.Path(), "newer byte");
    ASSERT_TRUE(JudgePicture(facts, rules, saved, *part, folder + "a.png", "").Keep);
    ASSERT_TRUE(part->Claim(folder + "a-1.png"));
    saved.Placed(facts, folder + "a.png", folder + "a-1.png");
    const TPictureVerdict repeat = JudgePicture(
        facts, rules, saved, *PartHolding(parts.Path(), "newer byte"), folder + "b.png", "");
    EXPECT_EQ(repeat.Reason, "与 a-1.png 内容相同");
}

}  // namespace
