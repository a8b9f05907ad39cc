// Which pictures the rules keep.
#include "engine/download/PictureRules.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureRules, JudgesByTheRulesThenByTheBytesSavedBefore)
{
    TTempFolder temp;
    WriteBytes(temp / "there.png", "same bytes");
    const TPictureFacts same = ReadPictureFacts(temp / "there.png");
    ASSERT_EQ(same.Bytes, 10);
    EXPECT_EQ(same.Sha256, "58100dc8fc06562ce3e578231dc948e083520ee49c4b4ee5a5a28bb4b4003feb");
    EXPECT_EQ(ReadPictureFacts(temp / "missing.png").Bytes, -1);

    TPictureRules rules;
    rules.SkipRepeats = true;
    TSavedBytes saved;
    // The file already there with these bytes is kept; it is then the first of them.
    TPictureVerdict verdict = JudgePicture(same, rules, saved, temp / "new.png",
                                           temp / "there.png");
    EXPECT_FALSE(verdict.Keep);
    EXPECT_EQ(verdict.Reason, "与已有的 there.png 内容相同");
    EXPECT_EQ(verdict.File, temp / "there.png");
    verdict = JudgePicture(same, rules, saved, temp / "other.png", "");
    EXPECT_EQ(verdict.Reason, "与 there.png 内容相同");

    TPictureFacts other = same;
    other.Sha256 = std::string(64, 'a');
    other.Format = "gif";
    other.Width = other.Height = 2;
    EXPECT_TRUE(JudgePicture(other, rules, saved, temp / "a.gif", temp / "there.png").Keep);
    EXPECT_EQ(JudgePicture(other, rules, saved, temp / "b.gif", "").File, temp / "a.gif");
    rules.SkipTiny = true;
    rules.SkipRepeats = false;
    EXPECT_EQ(JudgePicture(other, rules, saved, temp / "c.gif", "").Reason, "2x2 的跟踪像素");
    other.Width = 3;
    EXPECT_TRUE(JudgePicture(other, rules, saved, temp / "c.gif", "").Keep);
}

}  // namespace
