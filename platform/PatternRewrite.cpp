/*
 * Wraps one compiled PCRE2 pattern: Match copies out the groups of the first match, and Rewrite
 * runs pcre2_substitute to replace that match with a template. The code is compiled once in the
 * constructor and only read afterwards; each call makes its own match data.
 */
#include "platform/PatternRewrite.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <stdexcept>

namespace {

using TMatchData = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;

}  // namespace

TPatternRewrite::TPatternRewrite(const std::string& pattern)
{
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0,
                          &error, &errorOffset, nullptr);
    if (!code_) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        // The pattern text leads the message so the error says which pattern failed.
        throw std::runtime_error(pattern + ": " + reinterpret_cast<const char*>(message));
    }
    pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);  // falls back to the interpreter
}

TPatternRewrite::~TPatternRewrite()
{
    pcre2_code_free(code_);
}

bool TPatternRewrite::Match(const std::string& text, std::vector<std::string>& groups) const
{
    TMatchData data(pcre2_match_data_create_from_pattern(code_, nullptr), &pcre2_match_data_free);
    const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                               0, data.get(), nullptr);
    if (rc < 0)
        return false;
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data.get());
    const uint32_t count = pcre2_get_ovector_count(data.get());
    // The ovector holds one start/end pair for the whole match plus one per group; a group the
    // match skipped, or whose end lies before its start, stays an empty string.
    groups.assign(count, std::string());
    for (uint32_t i = 0; i < count; ++i)
        if (vector[2 * i] != PCRE2_UNSET && vector[2 * i + 1] >= vector[2 * i])
            groups[i] = text.substr(vector[2 * i], vector[2 * i + 1] - vector[2 * i]);
    return true;
}

bool TPatternRewrite::Rewrite(const std::string& text, const std::string& replacement,
                              std::string& out) const
{
    TMatchData data(pcre2_match_data_create_from_pattern(code_, nullptr), &pcre2_match_data_free);
    // A first guess at the output size; with OVERFLOW_LENGTH a buffer too small reports the size
    // needed in length, and the second round retries with exactly that.
    std::string buffer(text.size() + replacement.size() + 64, '\0');
    for (int round = 0; round < 2; ++round) {
        PCRE2_SIZE length = buffer.size();
        const int rc = pcre2_substitute(
            code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
            PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_SUBSTITUTE_UNSET_EMPTY, data.get(), nullptr,
            reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
            reinterpret_cast<PCRE2_UCHAR*>(buffer.data()), &length);
        if (rc == PCRE2_ERROR_NOMEMORY) {
            buffer.assign(length, '\0');
            continue;
        }
        // rc counts replacements: 0 means the text did not match, a negative value an error.
        if (rc <= 0)
            return false;
        out.assign(buffer.data(), length);
        return true;
    }
    return false;
}
