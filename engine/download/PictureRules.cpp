/*
 * Decides whether a fetched picture is kept. The user's rules are checked first, and the first
 * rule that fails gives the reason. When repeats are skipped, it then looks for the same bytes in
 * a file that was already in the folder and in a file this process saved first. A repeat names the
 * file that holds its bytes, and TSavedBytes is told of it.
 */
#include "engine/download/PictureRules.h"

#include <algorithm>

namespace {

// Tracking pixels: a picture no larger than this either way.
constexpr int kTinySide = 2;

std::string Size(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string FileName(const std::string& path)
{
    // With no '/', rfind's npos plus one wraps to 0, and the whole path is the name.
    return path.substr(path.rfind('/') + 1);
}

// Why the rules turn the picture away; empty when they keep it.
std::string RuleReason(const TPictureFacts& facts, const TPictureRules& rules)
{
    const bool sized = facts.Width > 0 && facts.Height > 0;
    // A size of 0 is unknown and never counts as tiny: 2x1 is turned away, 3x1 is not.
    if (rules.SkipTiny && sized && facts.Width <= kTinySide && facts.Height <= kTinySide)
        return Size(facts.Width, facts.Height) + " 的跟踪像素";
    if (!rules.Formats.empty() &&
        std::find(rules.Formats.begin(), rules.Formats.end(), facts.Format) ==
            rules.Formats.end())
        return facts.Format.empty() ? "格式不明，不在所选格式中"
                                    : "格式 " + facts.Format + " 不在所选格式中";
    if (sized && (facts.Width < rules.MinWidth || facts.Height < rules.MinHeight))
        return "尺寸 " + Size(facts.Width, facts.Height) + " 小于 " +
               Size(rules.MinWidth, rules.MinHeight);
    if (facts.Bytes < rules.MinBytes)
        return "大小 " + std::to_string(facts.Bytes) + " 字节，小于 " +
               std::to_string(rules.MinBytes) + " 字节";
    return {};
}

}  // namespace

TPictureVerdict JudgePicture(const TPictureFacts& facts, const TPictureRules& rules,
                             TSavedBytes& saved, const TPartFile& part,
                             const std::string& savePath,
                             const std::string& existingPath)
{
    TPictureVerdict verdict;
    verdict.Reason = RuleReason(facts, rules);
    // The verdict ends here for a rejected picture, a run that keeps repeats, or a picture whose
    // byte count is negative.
    if (!verdict.Reason.empty() || !rules.SkipRepeats || facts.Bytes < 0) {
        verdict.Keep = verdict.Reason.empty();
        return verdict;
    }
    const auto existingRepeat = [&](const std::string& path) {
        saved.Note(facts, path);
        return TPictureVerdict{false, "与已有的 " + FileName(path) + " 内容相同", path};
    };
    // Keeps the trailing '/'; a path without one gives an empty folder.
    const std::string folder = savePath.substr(0, savePath.rfind('/') + 1);
    const std::string earlier = saved.EarlierFile(facts, part, folder, existingPath);
    if (!existingPath.empty() && earlier == existingPath)
        return existingRepeat(existingPath);
    if (!existingPath.empty() && earlier.empty()) {
        // A file the process wrote itself, in an earlier run, is not among the folder's.
        if (part.HoldsBytesOf(existingPath))
            return existingRepeat(existingPath);
    }
    // Registers this picture as its bytes' first file, under the earlier file's name when there is
    // one, unless a recorded file still holds those bytes.
    const std::string first =
        saved.FirstFile(facts, part, earlier.empty() ? savePath : earlier);
    if (!first.empty())
        return {false, "与 " + FileName(first) + " 内容相同", first};
    if (!earlier.empty())
        return existingRepeat(earlier);
    return verdict;
}
