#include "CliRun.h"

#include "engine/utTextScan.h"
#include "platform/DisplayText.h"
#include "platform/FileSystem.h"
#include "platform/Thread.h"

#include <chrono>
#include <exception>

namespace {

constexpr const char* kBadUrl = "请先输入正确的网页地址";
constexpr const char* kFolderFailed = "创建保存目录失败,请检查。";
// A task ends just after its last hand-over, which wakes no one: look again soon.
constexpr auto kServeSlice = std::chrono::milliseconds(5);

// A control byte from a page must not steer the terminal.
std::string Visible(const std::string& line)
{
    std::string shown;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            shown += "\xEF\xBF\xBD";
        else
            shown += c;
    }
    return shown;
}

}  // namespace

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

int TCliRun::Run(const std::string& url, const std::string& folder)
{
    if (!AcceptInput(url, folder) || !StartReader(url, folder))
        return kExitRefused;
    ServeUntilAllEnded();
    return Finish();
}

void TCliRun::AddLog(const std::string& text)
{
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
    UpdateProgress();
}

void TCliRun::DownloadFinished(const TRunResult& result)
{
    ClearProgress();
    err_ << ClosingLine(result) << std::endl;
}

bool TCliRun::AcceptInput(const std::string& url, const std::string& folder)
{
    if (!IsPageAddress(url)) {
        err_ << kBadUrl << std::endl;
        return false;
    }
    if (DirectoryExists(folder))
        return true;
    try {
        if (ForceDirectories(folder))
            return true;
        err_ << kFolderFailed << std::endl;
    } catch (const EFileError& error) {
        err_ << error.what() << '.' << std::endl;
    }
    return false;
}

bool TCliRun::StartReader(const std::string& url, const std::string& folder)
{
    try {
        run_ = StartCollectionRun(engine_, TRunRequest{Trim(url), Trim(folder)});
    } catch (const std::exception& error) {
        err_ << error.what() << '.' << std::endl;
        return false;
    }
    return true;
}

void TCliRun::ServeUntilAllEnded()
{
    while (!run_->Ended()) {
        ui_.ServeFor(kServeSlice);
        UpdateProgress();
    }
}

int TCliRun::Finish()
{
    const TRunResult result = run_->Result();
    if (!result.PageRead)
        return kExitPageNotRead;
    return result.Pictures.Failed == 0 ? kExitAllSaved : kExitIncomplete;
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
