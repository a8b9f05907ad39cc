#pragma once

#include <functional>
#include <string>
#include <string_view>

typedef struct pcre2_real_code_8 pcre2_code_8;

// A PCRE2 pattern compiled caseless and dot-all, in byte mode. Scan steps through the
// matches left to right without overlap, each search starting right after the last match
// and refusing an empty match; a matcher error ends the scan as "no more matches".
// One object may scan from several threads at once.
class TPatternScan {
public:
    explicit TPatternScan(const std::string& pattern);
    ~TPatternScan();
    TPatternScan(const TPatternScan&) = delete;
    TPatternScan& operator=(const TPatternScan&) = delete;

    void Scan(std::string_view text,
              const std::function<void(std::string_view match)>& onMatch) const;

private:
    pcre2_code_8* code_;
};
