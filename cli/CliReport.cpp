/*
 * Writes the run report as JSON Lines. Open picks the given stream or a truncated file, then each
 * Picture call adds one object and Summary adds the totals. Both go through Write, which flushes
 * every line.
 */
#include "cli/CliReport.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

json OrNull(const std::string& text)
{
    return text.empty() ? json(nullptr) : json(text);
}

// Zero counts as unknown, as with a width of 0, and prints as null.
json OrNull(int64_t number)
{
    return number <= 0 ? json(nullptr) : json(number);
}

// Saved wins over Skipped; a picture that is neither is failed.
const char* StatusOf(const TPictureReport& report)
{
    if (report.Saved)
        return "saved";
    return report.Skipped ? "skipped" : "failed";
}

}  // namespace

TResult<std::unique_ptr<TCliReport>> TCliReport::Open(const std::string& path,
                                                      std::ostream& out)
{
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<TCliReport> report(new TCliReport());
    if (path == "-") {
        // Only borrowed: out must outlive the report.
        report->stream_ = &out;
        return report;
    }
    report->file_.open(path, std::ios::binary | std::ios::trunc);
    if (!report->file_)
        return Failed(path + ": " + std::strerror(errno));
    // stream_ points into the object itself, which stays put because it lives behind the
    // unique_ptr.
    report->stream_ = &report->file_;
    return report;
}

void TCliReport::Picture(const TPictureReport& report)
{
    const TPictureFacts& facts = report.Facts;
    const bool fetched = report.Saved || report.Skipped;
    // saved_address falls back to the address when SavedFrom is empty; bytes is given only for a
    // fetched picture with a known hash.
    json line = {
        {"type", "picture"},
        {"address", report.Address},
        {"saved_address",
         report.Saved ? json(report.SavedFrom.empty() ? report.Address : report.SavedFrom)
                      : json(nullptr)},
        {"page", report.Page},
        {"file", report.Path},
        {"status", StatusOf(report)},
        {"reason", OrNull(report.Reason)},
        {"bytes", fetched && facts.Bytes >= 0 && !facts.Sha256.empty() ? json(facts.Bytes)
                                                                         : json(nullptr)},
        {"format", OrNull(facts.Format)},
        {"width", OrNull(facts.Width)},
        {"height", OrNull(facts.Height)},
        {"sha256", OrNull(facts.Sha256)},
    };
    // Names and reasons from a page may hold bytes that are not UTF-8.
    Write(line.dump(-1, ' ', false, json::error_handler_t::replace));
}

void TCliReport::Summary(const TRunResult& result, int pages, int pagesRead, int exitStatus)
{
    const TRunProgress& pictures = result.Pictures;
    const json line = {
        {"type", "summary"},         {"pages", pages},
        {"pages_read", pagesRead},   {"pictures", pictures.Started},
        {"saved", pictures.Saved},   {"failed", pictures.Failed},
        {"skipped", pictures.Skipped}, {"bytes", pictures.Bytes},
        {"interrupted", result.Interrupted}, {"exit_status", exitStatus},
    };
    // This line holds no page text, so the default dump is used.
    Write(line.dump());
}

// Flushing every line lets a script read each result as soon as it is written.
void TCliReport::Write(const std::string& line)
{
    *stream_ << line << '\n' << std::flush;
}
