// Which pictures the rules keep.
#include "engine/download/PictureRules.h"
#include "PartFiles.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

// With SkipRepeats, bytes matching the file already at the name, or a part claimed earlier, are
// not kept and File names the match. With SkipTiny, a 2x2 picture is dropped.
TEST(PictureRules, JudgesByTheRulesThenByTheBytesSavedBefore)
{
    TTempFolder temp;
    TTempFolder parts;
    WriteBytes(temp / "there.png", "same bytes");
    const TPictureFacts same = ReadPictureFacts(temp / "there.png");
    ASSERT_EQ(same.Bytes, 10);
    EXPECT_EQ(same.Sha256, "58100dc8fc06562ce3e578231dc948e083520ee49c4b4ee5a5a28bb4b4003feb");
    EXPECT_EQ(same.FastHash, "859a05b889753e8c6d48127be32122ca");  // XXH3-128, canonical
    // A file that cannot be read gives Bytes of -1.
    EXPECT_EQ(ReadPictureFacts(temp / "missing.png").Bytes, -1);

    TPictureRules rules;
    rules.SkipRepeats = true;
    // Remembers which file first held each content, across calls.
    TSavedBytes saved;
    // The file already there with these bytes is kept; it is then the first of them.
    TPictureVerdict verdict = JudgePicture(same, rules, saved,
                                           *PartHolding(parts.Path(), "same bytes"),
                                           temp / "new.png", temp / "there.png");
    EXPECT_FALSE(verdict.Keep);
    EXPECT_EQ(verdict.Reason, "与已有的 there.png 内容相同");
    EXPECT_EQ(verdict.File, temp / "there.png");
    // No existing path is given; saved still recalls there.png from the call above, so the reason
    // names it in its shorter form.
    verdict = JudgePicture(same, rules, saved, *PartHolding(parts.Path(), "same bytes"),
                           temp / "other.png", "");
    EXPECT_EQ(verdict.Reason, "与 there.png 内容相同");

    TPictureFacts other = same;
    // A different fast hash: these facts match nothing seen before.
    other.FastHash = std::string(32, 'a');
    other.Format = "gif";
    other.Width = other.Height = 2;
    const auto otherPart = PartHolding(parts.Path(), "other byte");
    EXPECT_TRUE(JudgePicture(other, rules, saved, *otherPart, temp / "a.gif", temp / "there.png")
                    .Keep);
    // After the claim, a.gif is the first file with these bytes, so the next part with them is
    // judged a repeat of it.
    ASSERT_TRUE(otherPart->Claim(temp / "a.gif"));
    const auto again = PartHolding(parts.Path(), "other byte");
    EXPECT_EQ(JudgePicture(other, rules, saved, *again, temp / "b.gif", "").File, temp / "a.gif");
    rules.SkipTiny = true;
    // With repeats allowed, only size is judged: 2x2 is dropped, while 3x2 is kept.
    rules.SkipRepeats = false;
    EXPECT_EQ(JudgePicture(other, rules, saved, *again, temp / "c.gif", "").Reason,
              "2x2 的跟踪像素");
    other.Width = 3;
    EXPECT_TRUE(JudgePicture(other, rules, saved, *again, temp / "c.gif", "").Keep);
}

}  // namespace
