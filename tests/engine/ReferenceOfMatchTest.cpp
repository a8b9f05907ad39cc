/*
 * Checks ReferenceOfMatch against a literal restatement of the reference rule, on every string
 * built from up to five pieces.
 */
#include "engine/GenericReferences.h"

#include "engine/utTextScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The reference rule step by step, as the collector states it.
std::string PlainReference(const std::string& match)
{
    // A background= marker anywhere in the match wins over src=.
    std::string reference = Contains(match, "background=")
                                ? ExtractBetween(match, "background=", ">")
                                : ExtractBetween(match, "src=", ">");
    // Double quotes go before single quotes, with a trim after each.
    reference = Trim(ReplaceAll(reference, "\"", ""));
    reference = Trim(ReplaceAll(reference, "'", ""));
    // Only a plain space splits here, so "a.jpg b" becomes "a.jpg"; tabs are not searched for.
    const size_t space = reference.find(' ');
    if (space != std::string::npos)
        reference = Trim(reference.substr(0, space));
    return reference;
}

// Every sequence of up to five pieces: markers in both cases, quotes, blanks, end marks.
TEST(ReferenceOfMatch, GivesWhatTheStepByStepRuleGives)
{
    using namespace std::string_literals;
    // The s suffix makes a one-byte string holding a NUL, where a plain "\0" would convert to an
    // empty string.
    const std::vector<std::string> pieces = {
        "<img src=", "SRC=", "background=", "BackGround=", ">", "\"", "'", " ", "\t",
        "\0"s, "a/B.jpg", "\xC4",
    };
    std::vector<std::string> texts = {""};
    // Each pass extends only the texts of the previous length. With 12 pieces the passes add 12,
    // 144, 1728, 20736 and 248832 texts.
    for (size_t begin = 0, length = 1; length <= 5; ++length) {
        // end is captured before the pushes, because texts grows inside this loop.
        const size_t end = texts.size();
        for (size_t i = begin; i < end; ++i)
            for (const std::string& piece : pieces)
                texts.push_back(texts[i] + piece);
        begin = end;
    }
    // ASSERT stops at the first mismatch rather than reporting thousands.
    for (const std::string& text : texts)
        ASSERT_EQ(ReferenceOfMatch(text), PlainReference(text)) << text;
}

}  // namespace
