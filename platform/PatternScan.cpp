/*
 * Compiles one pattern caseless and dot-all and feeds each successive match of a text to a
 * callback, reusing one match data block for the whole Scan call.
 */
#include "platform/PatternScan.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <stdexcept>

TPatternScan::TPatternScan(const std::string& pattern)
{
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          PCRE2_CASELESS | PCRE2_DOTALL, &error, &errorOffset, nullptr);
    if (!code_) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw std::runtime_error(reinterpret_cast<const char*>(message));
    }
    pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);  // falls back to the interpreter
}

TPatternScan::~TPatternScan()
{
    pcre2_code_free(code_);
}

void TPatternScan::Scan(std::string_view text,
                        const std::function<void(std::string_view)>& onMatch) const
{
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> matchData(
        pcre2_match_data_create_from_pattern(code_, nullptr), &pcre2_match_data_free);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    PCRE2_SIZE offset = 0;
    while (offset <= text.size()) {
        // PCRE2_NOTEMPTY refuses an empty match, so every match found covers at least one byte.
        const int rc = pcre2_match(code_, subject, text.size(), offset, PCRE2_NOTEMPTY,
                                   matchData.get(), nullptr);
        if (rc < 0)
            return;
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(matchData.get());
        const PCRE2_SIZE start = vector[0];
        const PCRE2_SIZE end = vector[1];
        // A match ending no later than where the search began would repeat forever; stopping here
        // keeps offset strictly growing.
        if (end <= start || end <= offset)
            return;
        // The view points into text and is valid only as long as the caller's text is.
        onMatch(text.substr(start, end - start));
        offset = end;
    }
}
