/*
 * Runs a command-line collection on the thread that creates TCliRun, which serves the engine's
 * hand-over as a UI thread would. Run checks the addresses, then the folder, then the report. It
 * plans a folder for each page and starts the first reader, then loops in ServeUntilAllEnded. That
 * loop keeps up to kPagesAtOnce readers going, turns a noted signal into a stop, serves the
 * hand-over in short slices and redraws the progress line. Log lines go to out; the progress line
 * and failures go to err, and the progress line is cleared before anything else is written so the
 * two never mix on a terminal. Finish adds the runs' results into one exit status.
 */
#include "cli/CliRun.h"

#include "cli/CliInput.h"
#include "cli/Interrupt.h"
#include "engine/page/TextScan.h"
#include "display/DisplayText.h"
#include "platform/AsciiText.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <set>
#include <sys/ioctl.h>
#include <unistd.h>
#include <exception>

namespace {

constexpr const char* kLogStopped =
    "imgarner-cli: standard output is closed; the log stops, the collection goes on";
// A task ends just after its last hand-over, which wakes no one: look again soon.
constexpr auto kServeSlice = std::chrono::milliseconds(5);

// A control character from a page must not steer the terminal: C0, DEL, and C1 (U+0080 to
// U+009F, which UTF-8 writes as C2 80 to C2 9F).
std::string Visible(const std::string& line)
{
    // Each replaced byte, or C1 pair, gives one kReplacement. For example, "a\x07b" becomes "a",
    // kReplacement, "b". A tab is kept so that tabbed text keeps its layout.
    constexpr const char* kReplacement = "\xEF\xBF\xBD";
    std::string shown;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        // At the end of the line, next is 0, which fails the C1 test, so a lone trailing 0xC2 is
        // copied as it is.
        const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
        if (IsControlByte(line[i]) && byte != '\t') {
            shown += kReplacement;
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            shown += kReplacement;
            // Skips the pair's second byte, which was replaced together with the first.
            ++i;
        } else {
            shown += line[i];
        }
    }
    return shown;
}

// The width of the terminal on standard error; 0 when unknown.
int TerminalWidth()
{
    winsize size{};
    // Asks standard error, where the progress line is drawn; when err is not a terminal, ioctl
    // fails and the width is 0.
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace

// Interrupted comes first, so a stopped run reports its signal even when pictures failed: SIGTERM
// gives kExitTerminated, and any other value gives kExitInterrupted. Otherwise an unread page
// gives kExitPageNotRead, and only then does the failed count decide: 0 gives kExitAllSaved, 2
// gives kExitIncomplete.
int ExitStatus(const TRunResult& result, int signal)
{
    // A signal that comes after the last picture has ended interrupts nothing.
    if (result.Interrupted)
        return signal == SIGTERM ? kExitTerminated : kExitInterrupted;
    if (!result.PageRead)
        return kExitPageNotRead;
    return result.Pictures.Failed == 0 ? kExitAllSaved : kExitIncomplete;
}

// ui_ is declared before engine_ in the class, so it is built before engine_ takes it.
TCliRun::TCliRun(TSettings settings, TNetwork& network, std::ostream& out, std::ostream& err,
                 bool showProgress)
    : engine_{std::move(settings), ui_, *this, network},
      out_(out),
      err_(err),
      showProgress_(showProgress)
{
}

TCliRun::~TCliRun()
{
    // Once no task of its runs is left, nothing posts to the hand-over any more.
    ui_.ServeUntil([this] {
        // Blocks while any task runs, so callbacks already posted are still served while this
        // object lives.
        return std::all_of(runs_.begin(), runs_.end(),
                           [](const auto& run) { return run->TasksLeft() == 0; }) &&
               ui_.Idle();
    });
}

int TCliRun::Run(const TCliJob& job)
{
    // Made absolute once, so every page folder is built from the same path.
    const std::string absoluteFolder = AbsoluteFolder(job.Folder, CurrentFolder());
    // A list of addresses saves nothing, so it makes no folder either.
    const bool listOnly = engine_.Settings.ListOnly;
    // Each check runs only if the one before passed: a bad address makes no folder and opens no
    // report.
    TResult<void> ready = AcceptUrls(job.Urls);
    if (ready && !listOnly)
        ready = AcceptFolder(job.Folder, absoluteFolder);
    if (ready)
        ready = OpenReport(job.ReportFile, job.ReportStream);
    if (ready) {
        PlanPages(job, absoluteFolder);
        // waiting_ cannot be empty here, because AcceptUrls refuses an empty list and PlanPages
        // queues one page per address.
        const TPage first = waiting_.front();
        waiting_.pop_front();
        // Only the first reader starts here, so a failure to start it refuses the whole job; later
        // pages start in ServeUntilAllEnded.
        ready = StartReader(first, job.NoClobber);
    }
    if (!ready) {
        err_ << ready.Error().reason << std::endl;
        return kExitRefused;
    }
    ServeUntilAllEnded(job.NoClobber);
    return Finish();
}

void TCliRun::AddLog(const std::string& text)
{
    if (logStopped_)
        return;
    // A stream without a buffer, as main passes for a silenced log, is bad from the start, so the
    // log stops here with no message.
    if (!out_) {
        logStopped_ = true;
        return;
    }
    // The progress line shares the terminal, so it is taken down first and redrawn after; a log
    // line never lands inside it.
    ClearProgress();
    const std::string shown = DisplayText(text);
    std::string prefix = LogTime() + "  ";
    size_t at = 0;
    for (;;) {
        // Splits at CR LF, and only the first line gets the time prefix: "a\r\nb" prints the time
        // and "a", then "b" alone on the next line. When lineEnd is npos, substr takes the rest of
        // the text.
        const size_t lineEnd = shown.find("\r\n", at);
        out_ << prefix << Visible(shown.substr(at, lineEnd - at)) << '\n';
        if (lineEnd == std::string::npos)
            break;
        prefix.clear();
        at = lineEnd + 2;
    }
    out_.flush();
    if (!out_) {
        // Standard output has closed (a pager or head has quit): the run goes on without it.
        logStopped_ = true;
        err_ << kLogStopped << std::endl;
    }
    UpdateProgress();
}

void TCliRun::PictureEnded(const TPictureReport& report)
{
    if (report_)
        report_->Picture(report);
    // A quiet run hides the log, so pictures neither saved nor skipped are named on err instead;
    // the report still gets every picture.
    if (quiet_ && !report.Saved && !report.Skipped) {
        ClearProgress();
        err_ << Visible(DisplayText(PictureFailedText(report.Address, report.Reason)))
             << std::endl;
    }
}

void TCliRun::AddressListed(const std::string& address)
{
    // Flushed after each address, so whatever reads the list gets it as it comes.
    if (addresses_)
        *addresses_ << Visible(address) << '\n' << std::flush;
}

TResult<void> TCliRun::AcceptUrls(const std::vector<std::string>& urls)
{
    if (urls.empty())
        return Failed(std::string(kBadAddress) + ": no address");
    for (const std::string& url : urls) {
        const TResult<std::string> checked = CheckUrl(url, engine_.Settings);
        if (!checked) {
            std::string message = std::string(kBadAddress) + ": " + checked.Error().reason;
            // With several addresses, the bad one is named so the user can tell which; checking
            // stops at the first bad one.
            if (urls.size() > 1)
                message += ": " + Visible(url);
            return Failed(message);
        }
        // The folder is left empty here; PlanPages fills it.
        checkedUrls_.push_back({Trimmed(checked.Value()), {}});
    }
    return {};
}

TResult<void> TCliRun::AcceptFolder(const std::string& folder, const std::string& absoluteFolder)
{
    const TResult<void> made = IsBlank(folder) ? Failed("no folder") : MakeFolders(absoluteFolder);
    if (!made)
        return Failed(std::string(kFolderFailed) + " " + made.Error().reason);
    return {};
}

TResult<void> TCliRun::OpenReport(const std::string& path, std::ostream* stream)
{
    // With no path there is no report: report_ stays null and PictureEnded and Finish skip it.
    if (path.empty())
        return {};
    TResult<std::unique_ptr<TCliReport>> opened = TCliReport::Open(path, stream ? *stream : out_);
    if (!opened)
        return Failed("imgarner-cli: cannot write the report: " + opened.Error().reason);
    report_ = std::move(opened).Value();
    return {};
}

// Each page its own folder, named after it and made unique; item pages keep to the folder,
// where their item folders name them.
void TCliRun::PlanPages(const TCliJob& job, const std::string& absoluteFolder)
{
    const TSettings& settings = engine_.Settings;
    std::set<std::string> names;
    for (TPage page : checkedUrls_) {
        const bool item = IsItemPageAddress(page.Url, settings);
        page.Folder = absoluteFolder;
        if (job.PageFolders && !item) {
            const std::string base = PageFolderName(page.Url);
            std::string name = base;
            // Example: three pages whose base name is "p" get "p", "p_2" and "p_3".
            for (int number = 2; !names.insert(name).second; ++number)
                name = base + "_" + std::to_string(number);
            page.Folder = absoluteFolder + "/" + name;
        }
        waiting_.push_back(page);
    }
}

TResult<void> TCliRun::StartReader(const TPage& page, bool noClobber)
{
    try {
        TRunRequest request{page.Url, page.Folder, noClobber};
        runs_.push_back(StartCollectionRun(engine_, std::move(request)));
    } catch (const std::exception& error) {
        // The exception becomes a message ending in a full stop, so both callers deal in results,
        // not exceptions.
        return Failed(error.what() + std::string("."));
    }
    return {};
}

void TCliRun::StartPagesUpTo(size_t running, bool noClobber)
{
    // running counts readers not yet ended. With kPagesAtOnce at 3 and one running, two more
    // start. Once cancelled_ is set, no page starts.
    while (!waiting_.empty() && !cancelled_ && running < kPagesAtOnce) {
        const TPage page = waiting_.front();
        waiting_.pop_front();
        const TResult<void> started = StartReader(page, noClobber);
        if (!started) {
            // A page whose reader does not start is named on err and dropped; the rest stay queued
            // for the next pass.
            err_ << started.Error().reason << std::endl;
            return;
        }
        ++running;
    }
}

bool TCliRun::AllEnded() const
{
    return std::all_of(runs_.begin(), runs_.end(), [](const auto& run) { return run->Ended(); });
}

void TCliRun::ServeUntilAllEnded(bool noClobber)
{
    for (;;) {
        // Counted afresh each pass, because runs end between passes.
        const size_t running = static_cast<size_t>(std::count_if(
            runs_.begin(), runs_.end(), [](const auto& run) { return !run->Ended(); }));
        StartPagesUpTo(running, noClobber);
        // After a stop, waiting pages stay unstarted, and the loop ends once the started runs have
        // ended.
        if (AllEnded() && (waiting_.empty() || cancelled_))
            break;
        CancelOnInterrupt();
        ui_.ServeFor(kServeSlice);
        UpdateProgress();
    }
}

void TCliRun::CancelOnInterrupt()
{
    // Acts once: InterruptSignal stays set, but cancelled_ makes later passes return here.
    if (InterruptSignal() == 0 || cancelled_)
        return;
    cancelled_ = true;
    for (const auto& run : runs_)
        run->Stop();
    ClearProgress();
    err_ << kStopping << std::endl;
}

TRunResult TCliRun::Combined() const
{
    TRunResult combined;
    // Starts true so that the result is the AND over all runs.
    combined.PageRead = true;
    for (const auto& run : runs_) {
        const TRunResult result = run->Result();
        TRunProgress& sum = combined.Pictures;
        sum.Started += result.Pictures.Started;
        sum.Saved += result.Pictures.Saved;
        sum.Failed += result.Pictures.Failed;
        sum.Skipped += result.Pictures.Skipped;
        sum.Bytes += result.Pictures.Bytes;
        combined.PageRead = combined.PageRead && result.PageRead;
        combined.Interrupted = combined.Interrupted || result.Interrupted;
    }
    // Pages never started for an interrupt were not read.
    combined.PageRead = combined.PageRead && waiting_.empty();
    return combined;
}

int TCliRun::Finish()
{
    const TRunResult result = Combined();
    const int status = ExitStatus(result, InterruptSignal());
    ClearProgress();
    // With a single page, the log on a terminal already ends with the closing count, unless quiet
    // or stopped; in every other case err gets the count.
    const bool shownInLog = runs_.size() == 1 && logOnTerminal_ && !quiet_ && !logStopped_;
    if (!shownInLog)
        err_ << ClosingLine(result) << std::endl;
    if (report_) {
        // Pages never started count toward the address total but not toward read.
        const auto read = std::count_if(runs_.begin(), runs_.end(),
                                        [](const auto& run) { return run->Result().PageRead; });
        report_->Summary(result, static_cast<int>(checkedUrls_.size()), static_cast<int>(read),
                         status);
    }
    return status;
}

void TCliRun::UpdateProgress()
{
    if (!showProgress_ || runs_.empty() || AllEnded())
        return;
    const auto now = TProgressLine::TClock::now();
    // Redraws at most once per kRedrawEvery.
    if (now - progressDrawn_ < TProgressLine::kRedrawEvery)
        return;
    TRunProgress sum;
    std::vector<std::pair<std::string, double>> slowest;
    for (const auto& run : runs_) {
        const TRunProgress progress = run->Progress();
        sum.Started += progress.Started;
        sum.Saved += progress.Saved;
        sum.Failed += progress.Failed;
        sum.Skipped += progress.Skipped;
        sum.Bytes += progress.Bytes;
        // Only runs still going name slow pictures, up to kPagesAtOnce each, and these are then
        // sorted slowest first.
        if (!run->Ended())
            for (const auto& picture : run->SlowestPictures(kPagesAtOnce))
                slowest.push_back(picture);
    }
    if (sum.Started == 0)
        return;
    std::sort(slowest.begin(), slowest.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    const std::string progress = progressLine_.Compose(sum, slowest, now, TerminalWidth());
    // The time is stored even when the text turns out the same, so the next compose waits a full
    // interval.
    progressDrawn_ = now;
    if (progress == progressShown_)
        return;
    // progressShown_ records what is on screen, so ClearProgress knows whether there is a line to
    // take down.
    err_ << '\r' << Visible(progress) << "\033[K" << std::flush;
    progressShown_ = progress;
}

void TCliRun::ClearProgress()
{
    // When nothing is drawn, nothing is written, so err sent to a file gets no stray carriage
    // returns.
    if (progressShown_.empty())
        return;
    err_ << "\r\033[K" << std::flush;
    progressShown_.clear();
}
