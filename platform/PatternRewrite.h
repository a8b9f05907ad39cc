#pragma once

#include <string>
#include <vector>

typedef struct pcre2_real_code_8 pcre2_code_8;

// A PCRE2 pattern compiled as written (letter case counts unless the pattern says (?i)),
// matched against a whole text, whose groups fill templates of "$1"-style references.
// One object may be used from several threads at once.
class TPatternRewrite {
public:
    // Throws std::runtime_error when the pattern does not compile.
    explicit TPatternRewrite(const std::string& pattern);
    ~TPatternRewrite();
    TPatternRewrite(const TPatternRewrite&) = delete;
    TPatternRewrite& operator=(const TPatternRewrite&) = delete;

    // The groups of the first match ([0] the whole match, unset groups empty); false when
    // the text does not match.
    bool Match(const std::string& text, std::vector<std::string>& groups) const;
    // The text with its first match replaced by the template ("$1", "${2}", "$$");
    // false when the text does not match.
    bool Rewrite(const std::string& text, const std::string& replacement,
                 std::string& out) const;

private:
    pcre2_code_8* code_;
};
