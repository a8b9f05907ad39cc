// The built imgarner-cli keeping what is wanted: filters by size, bytes and format, tracking
// pixels, repeats, a second run into the same folder, readable names and the JSON report.
#include "CliProcess.h"
#include "TempFolder.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <sstream>

namespace {

// Four bytes, most significant first, as PNG stores lengths and sides: 200 becomes 0, 0, 0, 200.
std::string Bytes32(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A PNG signature and header chunk: enough for its size to be read.
std::string Png(uint32_t width, uint32_t height, const std::string& salt = "")
{
    // The signature is followed by a 13-byte header chunk holding width and height, then a zeroed
    // CRC slot; salt lets two pictures of one size differ in bytes. Png(50, 40) is 8+4+4+4+4+5+4 =
    // 33 bytes, the size the --min-bytes case reports for small.png.
    return std::string("\x89PNG\r\n\x1a\n", 8) + Bytes32(13) + "IHDR" + Bytes32(width) +
           Bytes32(height) + std::string("\x08\x02\0\0\0", 5) + Bytes32(0) + salt;
}

// The classic 1x1 transparent GIF of tracking pixels.
std::string PixelGif()
{
    // The length is given by count because the literal holds NUL bytes.
    return std::string("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff!\xf9\x04\x01\0\0\0\0,"
                       "\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;",
                       43);
}

// An extended WebP header (VP8X) of the given size.
std::string Webp(uint32_t width, uint32_t height)
{
    // The VP8X header stores each side minus one in three bytes, least significant first. A width
    // of 300 is stored as 299, that is 0x2B, 0x01, 0x00.
    std::string body = "WEBPVP8X" + std::string("\x0a\0\0\0", 4) + std::string(4, '\0');
    for (const uint32_t side : {width - 1, height - 1})
        body += std::string{static_cast<char>(side), static_cast<char>(side >> 8),
                            static_cast<char>(side >> 16)};
    // The body is wrapped in a RIFF container so the whole answer reads as a WebP file.
    return "RIFF" + std::string("\x20\0\0\0", 4) + body + std::string(12, '\0');
}

// Sorting makes the result independent of the order in which concurrent downloads wrote their log
// lines.
std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& part)
{
    std::vector<std::string> found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [&](const std::string& line) { return line.find(part) != std::string::npos; });
    std::sort(found.begin(), found.end());
    return found;
}

// The repeat comes after the first of its bytes, so which is first is known.
TScriptedResponse Late(TScriptedResponse response)
{
    // The head goes out at once, and the body follows only after 300 ms. An answer of the same
    // bytes without a stall therefore finishes first, and this one is the repeat.
    response.stallAfterBytes = response.HeadBytes();
    response.stallMs = 300;
    return response;
}

// A folder's files but the list, which names the files each run meant to write.
std::map<std::string, std::string> Pictures(const std::string& folder)
{
    // piclist.txt is rewritten by every run, so leaving it in would make two folders differ even
    // when no picture was added.
    auto contents = FolderContents(folder);
    contents.erase("piclist.txt");
    return contents;
}

class ImgarnerCliKeep : public ::testing::Test {
protected:
    std::string Url(const std::string& target) const { return server.Url(target); }

    // page.html lists five pictures: a tracking pixel, a 50x40 PNG, a 200x150 PNG, the same
    // 200x150 bytes again under copy/ (answered late), and a 300x200 WebP. names.html lists three
    // pictures with percent-escaped names.
    TTestHttpServer server{std::map<std::string, TScriptedResponse>{
        {"/page.html", TScriptedResponse::Ok(
                           "<img src=\"pixel.gif\"><img src=\"small.png\"><img src=\"big.png\">"
                           "<img src=\"copy/big-again.png\"><img src=\"photo.webp\">")},
        {"/pixel.gif", TScriptedResponse::Ok(PixelGif(), "image/gif")},
        {"/small.png", TScriptedResponse::Ok(Png(50, 40), "image/png")},
        {"/big.png", TScriptedResponse::Ok(Png(200, 150, std::string(3000, 'b')))},
        {"/copy/big-again.png",
         Late(TScriptedResponse::Ok(Png(200, 150, std::string(3000, 'b'))))},
        {"/photo.webp", TScriptedResponse::Ok(Webp(300, 200), "image/webp")},
        {"/names.html",
         TScriptedResponse::Ok("<img src=\"%E7%85%A7%E7%89%87%20%E4%B8%80.png\">"
                               "<img src=\"%B2%E2.png\"><img src=\"a%2Fb%0A.png\">")},
        {"/%E7%85%A7%E7%89%87%20%E4%B8%80.png", TScriptedResponse::Ok(Png(10, 10, "1"))},
        {"/%B2%E2.png", TScriptedResponse::Ok(Png(10, 10, "2"))},
        {"/a%2Fb%0A.png", TScriptedResponse::Ok(Png(10, 10, "3"))},
    }};
    TTempFolder temp;
};

TEST_F(ImgarnerCliKeep, SkipsWhatTheRulesTurnAwayAndSavesEachBytesOnce)
{
    // With no options, the pixel is skipped as a tracker and the late copy as a repeat. Adding
    // --min-size 100x100 with --keep-tiny sends the pixel to the size rule and drops small.png as
    // well. With --type=png,gif, the WebP goes. --min-bytes=1k means 1024, so the 33-byte
    // small.png falls short while big.png at 3033 bytes passes.
    struct TCase {
        std::vector<std::string> options;
        std::vector<std::string> saved;
        std::vector<std::string> skips;  // the log's skip lines, sorted
    } cases[] = {
        {{},
         {"big.png", "photo.webp", "small.png"},
         {Url("/copy/big-again.png") + " 已跳过：与 big.png 内容相同",
          Url("/pixel.gif") + " 已跳过：1x1 的跟踪像素"}},
        {{"--min-size", "100x100", "--keep-tiny"},
         {"big.png", "photo.webp"},
         {Url("/copy/big-again.png") + " 已跳过：与 big.png 内容相同",
          Url("/pixel.gif") + " 已跳过：尺寸 1x1 小于 100x100",
          Url("/small.png") + " 已跳过：尺寸 50x40 小于 100x100"}},
        {{"--type=png,gif", "--min-bytes=1k"},
         {"big.png"},
         {Url("/copy/big-again.png") + " 已跳过：与 big.png 内容相同",
          Url("/photo.webp") + " 已跳过：格式 webp 不在所选格式中",
          Url("/pixel.gif") + " 已跳过：1x1 的跟踪像素",
          Url("/small.png") + " 已跳过：大小 33 字节，小于 1024 字节"}},
    };
    int folder = 0;
    for (const TCase& c : cases) {
        // Each case writes into its own folder (out0, out1, out2), so pictures saved by an earlier
        // case are never seen as existing files by a later one.
        const std::string out = "out" + std::to_string(folder++);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {Url("/page.html"), out});
        const TCliResult result = RunCli(args, temp.Path());

        EXPECT_EQ(result.status, 0) << out << result.err;
        // The stderr summary counts the saved and the skipped pictures; the first case, for
        // example, gives 3 saved and 2 skipped.
        EXPECT_EQ(result.err, "已保存 " + std::to_string(c.saved.size()) +
                                  " 张图片，失败 0 张，跳过 " + std::to_string(c.skips.size()) +
                                  " 张\n");
        EXPECT_EQ(Matching(LogTexts(result.out), "已跳过："), c.skips) << out;
        std::vector<std::string> files;
        // piclist.txt is left out because it is written whatever the filters keep.
        for (const auto& entry : std::filesystem::directory_iterator(temp / out))
            if (entry.path().filename() != "piclist.txt")
                files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.saved) << out;
    }
}

// A second run into the same folder saves nothing new; a changed picture still gets a
// time-stamped name beside the old one.
TEST_F(ImgarnerCliKeep, ARunAgainIntoTheSameFolderSavesNothingNew)
{
    const TCliResult first = RunCli({Url("/page.html"), "out"}, temp.Path());
    ASSERT_EQ(first.status, 0) << first.err;
    const auto before = Pictures(temp / "out");

    const TCliResult again = RunCli({Url("/page.html"), "out"}, temp.Path());

    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "已保存 0 张图片，失败 0 张，跳过 5 张\n");
    EXPECT_EQ(Pictures(temp / "out"), before);
    // Of the five skips, three are the pictures found already in the folder. The other two are the
    // tracking pixel and the late repeat, which are skipped for their own reasons.
    EXPECT_EQ(Matching(LogTexts(again.out), "已跳过：与已有的 ").size(), 3u) << again.out;

    // After small.png is overwritten with other bytes, the folder no longer holds the bytes the
    // server sends. The third run saves them once more under a new name beside the changed file
    // and skips the other four.
    WriteBytes(temp / "out/small.png", Png(60, 60));
    const TCliResult changed = RunCli({Url("/page.html"), "out"}, temp.Path());
    EXPECT_EQ(changed.err, "已保存 1 张图片，失败 0 张，跳过 4 张\n");
    EXPECT_EQ(Pictures(temp / "out").size(), before.size() + 1);
}

// Two pictures of the same bytes, in either order in either run: the second run finds
// the bytes in the folder under whichever name the first run gave them and adds no copy.
TEST_F(ImgarnerCliKeep, ARunAgainAddsNoCopyWhicheverSameBytesAnswerComesFirst)
{
    const std::string same = Png(120, 120, std::string(200, 's'));
    // The flag is atomic because the handler reads it on the server's thread while the test sets
    // it between runs.
    std::atomic<bool> oneFirst{true};
    TTestHttpServer twins([&](const TRecordedRequest& request) {
        if (request.target == "/twins.html")
            return TScriptedResponse::Ok("<img src=\"same1.png\"><img src=\"same2.png\">");
        const bool one = request.target == "/same1.png";
        if (!one && request.target != "/same2.png")
            return TScriptedResponse::NotFound();
        const TScriptedResponse answer = TScriptedResponse::Ok(same, "image/png");
        // The picture that oneFirst names answers at once and the other stalls, which decides
        // which name a run keeps.
        return one == oneFirst ? answer : Late(answer);
    });
    for (const bool firstRunOneFirst : {true, false}) {
        for (const bool againOneFirst : {true, false}) {
            // Folder names twins11 to twins22 spell out both runs' orders, and each of the four
            // combinations starts from an empty folder.
            const std::string out = std::string("twins") + (firstRunOneFirst ? "1" : "2") +
                                    (againOneFirst ? "1" : "2");
            SCOPED_TRACE(out);
            oneFirst = firstRunOneFirst;
            const TCliResult first = RunCli({twins.Url("/twins.html"), out}, temp.Path());
            // One picture is saved and its twin is skipped as the same bytes.
            ASSERT_EQ(first.err, "已保存 1 张图片，失败 0 张，跳过 1 张\n");
            const auto before = Pictures(temp / out);
            ASSERT_EQ(before.size(), 1u);
            EXPECT_EQ(before.begin()->first, firstRunOneFirst ? "same1.png" : "same2.png");

            oneFirst = againOneFirst;
            const TCliResult again = RunCli({twins.Url("/twins.html"), out}, temp.Path());
            EXPECT_EQ(again.status, 0) << again.err;
            // Both pictures are skipped, even when the name that came second in the first run
            // comes first now: the run matches bytes, not names.
            EXPECT_EQ(again.err, "已保存 0 张图片，失败 0 张，跳过 2 张\n") << again.out;
            EXPECT_EQ(Pictures(temp / out), before);
        }
    }
}

TEST_F(ImgarnerCliKeep, NamesAreReadableAndSafe)
{
    const TCliResult result = RunCli({Url("/names.html"), "out"}, temp.Path());

    EXPECT_EQ(result.status, 0) << result.err;
    // Escapes that form readable text are turned into that text in the file name.
    EXPECT_EQ(ReadBytes(temp / "out/照片 一.png"), Png(10, 10, "1"));
    // This name keeps its escapes exactly as the address gave them.
    EXPECT_EQ(ReadBytes(temp / "out/%B2%E2.png"), Png(10, 10, "2"));
    // The escaped slash and the escaped newline each become an underscore, so the name stays a
    // single file inside out.
    EXPECT_EQ(ReadBytes(temp / "out/a_b_.png"), Png(10, 10, "3"));
}

TEST_F(ImgarnerCliKeep, ReportHoldsAJsonLineForEachPictureAndASummary)
{
    // The report is checked in two places: at a file path, and at "-" for standard output. With
    // "-" every stdout line is parsed as JSON, so no log text may appear there.
    for (const std::string target : {"file", "stdout"}) {
        const bool toFile = target == "file";
        const std::string out = temp / target;
        const TCliResult result = RunCli(
            {"--report", toFile ? "report.jsonl" : "-", Url("/page.html"), out}, temp.Path());
        ASSERT_EQ(result.status, 0) << result.err;
        std::istringstream lines(toFile ? ReadBytes(temp / "report.jsonl") : result.out);

        std::map<std::string, nlohmann::json> pictures;
        nlohmann::json summary;
        for (std::string line; std::getline(lines, line);) {
            const nlohmann::json object = nlohmann::json::parse(line);
            // The check runs before the line is stored, so it fails only for a line that follows
            // the summary.
            EXPECT_TRUE(summary.is_null()) << "the summary comes last: " << line;
            if (object["type"] == "summary")
                summary = object;
            else
                pictures[object["address"].get<std::string>()] = object;
        }
        ASSERT_EQ(pictures.size(), 5u) << target;
        const nlohmann::json& big = pictures[Url("/big.png")];
        EXPECT_EQ(big["status"], "saved");
        EXPECT_EQ(big["page"], Url("/page.html"));
        EXPECT_EQ(big["file"], out + "/big.png");
        EXPECT_EQ(big["format"], "png");
        EXPECT_EQ(big["width"], 200);
        EXPECT_EQ(big["height"], 150);
        // The byte count is the served length, 33 + 3000 = 3033.
        EXPECT_EQ(big["bytes"], Png(200, 150, std::string(3000, 'b')).size());
        EXPECT_EQ(big["sha256"].get<std::string>().size(), 64u);
        EXPECT_TRUE(big["reason"].is_null());
        const nlohmann::json& again = pictures[Url("/copy/big-again.png")];
        EXPECT_EQ(again["status"], "skipped");
        // A skipped repeat names the file that already holds its bytes, not a file of its own.
        EXPECT_EQ(again["file"], out + "/big.png");  // the first file of those bytes
        EXPECT_EQ(again["sha256"], big["sha256"]);
        EXPECT_EQ(pictures[Url("/pixel.gif")]["reason"], "1x1 的跟踪像素");
        EXPECT_EQ(pictures[Url("/photo.webp")]["width"], 300);
        // These counts agree with the default case of the filter test: 3 saved and 2 skipped.
        EXPECT_EQ(summary["saved"], 3);
        EXPECT_EQ(summary["skipped"], 2);
        EXPECT_EQ(summary["failed"], 0);
        EXPECT_EQ(summary["pages"], 1);
        EXPECT_EQ(summary["exit_status"], 0);
    }
}

// Quiet still names each picture that failed.
TEST_F(ImgarnerCliKeep, QuietNamesFailedPictures)
{
    // gone.jpg has no route, so its request ends in 404.
    TTestHttpServer lost({{"/page.html", TScriptedResponse::Ok("<img src=\"gone.jpg\">")}});

    const TCliResult result = RunCli({"-q", lost.Url("/page.html"), "out"}, temp.Path());

    // Status 1 marks a lost picture. Under -q stdout stays empty, while stderr carries the failure
    // line before the summary.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, lost.Url("/gone.jpg") + " 下载失败：HTTP/1.1 404 Not Found\n"
                              "已保存 0 张图片，失败 1 张\n");
}

}  // namespace
