/*
 * Checks DisplayText against a table that pairs raw bytes with the text they must show. Plain
 * ASCII and UTF-8 stay as they are, while GBK and GB18030 pieces are decoded, even inside
 * otherwise UTF-8 lines. Bytes no reading accepts, cut-off characters and bidi controls are
 * replaced, and the characters next to those controls are kept. One test walks the whole table.
 */
#include "display/DisplayText.h"

#include <gtest/gtest.h>

namespace {

// The name only labels a failure. The test passes bytes to DisplayText and compares the result
// with shown.
struct TDisplayCase {
    const char* name;
    std::string bytes;
    std::string shown;
};

// The rows are independent, so a new case is just one more row, and its order does not matter.
const TDisplayCase kCases[] = {
    {"ascii stays", "http://a.example/x.jpg --> x.jpg", "http://a.example/x.jpg --> x.jpg"},
    {"utf8 stays", "全部下载完成，请到保存目录下查看。", "全部下载完成，请到保存目录下查看。"},
    {"gbk is decoded", "\xC4\xE3\xBA\xC3", "你好"},
    {"gbk trail byte in the ascii range", "\x81\x40\xC4\xE3", "丂你"},
    {"gb18030 four-byte character", "a\x94\x39\xFC\x36z", "a😀z"},
    {"gbk name in a utf8 line",
     "http://h/\xCD\xBC\xC6\xAC\xB5\xC4.jpg --> \xCD\xBC\xC6\xAC\xB5\xC4.jpg 下载中...",
     "http://h/图片的.jpg --> 图片的.jpg 下载中..."},
    {"gbk status reason in a utf8 line", "读取链接出错：HTTP/1.1 404 \xCE\xB4\xD5\xD2\xB5\xBD",
     "读取链接出错：HTTP/1.1 404 未找到"},
    {"gbk title in a utf8 line", "宝贝ID:7, 宝贝名称:\xD0\xC2\xBF\xEE", "宝贝ID:7, 宝贝名称:新款"},
    {"converted title: the line is utf8 and stays", "宝贝名称:2014 女装 连衣裙",
     "宝贝名称:2014 女装 连衣裙"},
    // Why the engine converts titles: gbk that happens to be valid utf8 cannot be told apart.
    {"unconverted gbk that is valid utf8", "宝贝名称:2014 \xC5\xAE\xD7\xB0",
     "宝贝名称:2014 \xC5\xAE\xD7\xB0"},
    {"byte no reading takes", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
    {"cut-off lead byte at the end", "x \xC4", "x \xEF\xBF\xBD"},
    {"lone high byte", "\x80", "\xEF\xBF\xBD"},
    {"empty", "", ""},
    {"bidi override", "404 \xE2\x80\xAEgpj.exe", "404 \xEF\xBF\xBDgpj.exe"},
    {"every bidi control",
     "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x81\xA6\xE2\x81\xA7"
     "\xE2\x81\xA8\xE2\x81\xA9",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
     "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"neighbours stay", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
     "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
    // GB18030 reaches every character, the overrides too (U+202E is 81 36 A7 31).
    {"override in gb18030", "\xC4\xE3\x81\x36\xA7\x31\xC4\xE3", "你\xEF\xBF\xBD你"},
};

TEST(DisplayText, ShowsEveryPieceReadably)
{
    // EXPECT_EQ lets every row run, so one run reports all mismatching cases, each tagged with its
    // name.
    for (const TDisplayCase& c : kCases)
        EXPECT_EQ(DisplayText(c.bytes), c.shown) << c.name;
}

}  // namespace
