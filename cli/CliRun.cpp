#include "cli/CliRun.h"

#include "cli/CliInput.h"
#include "cli/Interrupt.h"
#include "engine/page/TextScan.h"
#include "display/DisplayText.h"
#include "platform/Thread.h"

#include <chrono>
#include <csignal>
#include <exception>
#include <filesystem>

namespace {

constexpr const char* kBadUrl = "请先输入正确的网页地址";
constexpr const char* kFolderFailed = "创建保存目录失败,请检查。";
constexpr const char* kLogStopped =
    "imgarner-cli: standard output is closed; the log stops, the collection goes on";
// A task ends just after its last hand-over, which wakes no one: look again soon.
constexpr auto kServeSlice = std::chrono::milliseconds(5);

// A control character from a page must not steer the terminal: C0, DEL, and C1 (U+0080 to
// U+009F, which UTF-8 writes as C2 80 to C2 9F).
std::string Visible(const std::string& line)
{
    constexpr const char* kReplacement = "\xEF\xBF\xBD";
    std::string shown;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        const auto next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : 0;
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            shown += kReplacement;
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            shown += kReplacement;
            ++i;
        } else {
            shown += line[i];
        }
    }
    return shown;
}

std::string CurrentFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

}  // namespace

int ExitStatus(const TRunResult& result, int signal)
{
    // A signal that comes after the last picture has ended interrupts nothing.
    if (result.Interrupted)
        return signal == SIGTERM ? kExitTerminated : kExitInterrupted;
    if (!result.PageRead)
        return kExitPageNotRead;
    return result.Pictures.Failed == 0 ? kExitAllSaved : kExitIncomplete;
}

TCliRun::TCliRun(TSettings settings, std::ostream& out, std::ostream& err, bool showProgress)
    : engine_{std::move(settings), ui_, *this},
      out_(out),
      err_(err),
      showProgress_(showProgress)
{
}

TCliRun::~TCliRun()
{
    ui_.ServeUntil([] { return TThread::RunningCount() == 0; });
}

int TCliRun::Run(const std::string& url, const std::string& folder, bool noClobber)
{
    const TCheckedUrl checked = CheckUrl(url);
    const std::string absoluteFolder = AbsoluteFolder(folder, CurrentFolder());
    if (!AcceptInput(checked, folder, absoluteFolder) ||
        !StartReader(checked.Url, absoluteFolder, noClobber))
        return kExitRefused;
    ServeUntilAllEnded();
    return Finish();
}

void TCliRun::AddLog(const std::string& text)
{
    if (logStopped_)
        return;
    if (!out_) {
        logStopped_ = true;
        return;
    }
    ClearProgress();
    const std::string shown = DisplayText(text);
    std::string prefix = LogTime() + "  ";
    size_t at = 0;
    for (;;) {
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

void TCliRun::DownloadFinished(const TRunResult& result)
{
    ClearProgress();
    err_ << ClosingLine(result) << std::endl;
}

bool TCliRun::AcceptInput(const TCheckedUrl& url, const std::string& folder,
                          const std::string& absoluteFolder)
{
    if (!url.Error.empty()) {
        err_ << kBadUrl << ": " << url.Error << std::endl;
        return false;
    }
    const std::string error = IsBlank(folder) ? "no folder" : MakeFolder(absoluteFolder);
    if (error.empty())
        return true;
    err_ << kFolderFailed << " " << error << std::endl;
    return false;
}

bool TCliRun::StartReader(const std::string& url, const std::string& folder, bool noClobber)
{
    try {
        run_ = StartCollectionRun(engine_, TRunRequest{Trim(url), Trim(folder), noClobber});
    } catch (const std::exception& error) {
        err_ << error.what() << '.' << std::endl;
        return false;
    }
    return true;
}

void TCliRun::ServeUntilAllEnded()
{
    while (!run_->Ended()) {
        CancelOnInterrupt();
        ui_.ServeFor(kServeSlice);
        UpdateProgress();
    }
}

void TCliRun::CancelOnInterrupt()
{
    if (InterruptSignal() == 0 || run_->Cancelled())
        return;
    run_->Stop();
    ClearProgress();
    err_ << kStopping << std::endl;
}

int TCliRun::Finish()
{
    return ExitStatus(run_->Result(), InterruptSignal());
}

void TCliRun::UpdateProgress()
{
    if (!showProgress_ || !run_ || run_->Ended() || run_->Progress().Started == 0)
        return;
    const TRunProgress now = run_->Progress();
    const std::string progress =
        "已保存 " + std::to_string(now.Saved) + "/" + std::to_string(now.Started);
    if (progress == progressShown_)
        return;
    err_ << '\r' << progress << "\033[K" << std::flush;
    progressShown_ = progress;
}

void TCliRun::ClearProgress()
{
    if (progressShown_.empty())
        return;
    err_ << "\r\033[K" << std::flush;
    progressShown_.clear();
}
