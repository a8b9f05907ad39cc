#include "CliRun.h"

#include "CliInput.h"
#include "DisplayText.h"
#include "Thread.h"
#include "utReadItemThr.h"
#include "utTextScan.h"

#include <chrono>
#include <exception>
#include <filesystem>

namespace {

constexpr const char* kBadUrl = "请先输入正确的网页地址";
constexpr const char* kFolderFailed = "创建保存目录失败,请检查。";
constexpr const char* kLogStopped =
    "imgarner-cli: standard output is closed; the log stops, the collection goes on";
// The engine logs a failed page or description fetch behind these.
constexpr const char* kFetchFailurePrefixes[] = {"读取链接出错：", "读取描述出错："};
// A task ends just after its last hand-over, which wakes no one: look again soon.
constexpr auto kServeSlice = std::chrono::milliseconds(5);

bool IsFetchFailure(const std::string& text)
{
    for (const char* prefix : kFetchFailurePrefixes)
        if (text.rfind(prefix, 0) == 0)
            return true;
    return false;
}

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

std::string ClosingLine(int saved, int failed, bool readIncomplete)
{
    const std::string counts =
        "已保存 " + std::to_string(saved) + " 张图片，失败 " + std::to_string(failed) + " 张";
    return readIncomplete ? "网页未能完整读取，" + counts : counts;
}

}  // namespace

TCliRun::TCliRun(TSettings settings, std::ostream& out, std::ostream& err, bool showProgress)
    : engine_{std::move(settings), {}, ui_, *this},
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
    const TCheckedUrl checked = CheckUrl(url);
    const std::string absoluteFolder = AbsoluteFolder(folder, CurrentFolder());
    if (!AcceptInput(checked, folder, absoluteFolder) ||
        !StartReader(checked.Url, absoluteFolder))
        return kExitRefused;
    ServeUntilAllEnded();
    return Finish();
}

void TCliRun::AddLog(const std::string& text)
{
    if (IsFetchFailure(text))
        fetchFailed_ = true;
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

void TCliRun::DownloadFinished()
{
    AddLog(kFinishedLine);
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

bool TCliRun::StartReader(const std::string& url, const std::string& folder)
{
    engine_.Counters.Reset();
    auto* reader = new TReadItemThr(engine_);
    reader->SetUrl(Trim(url));
    reader->SetSaveDir(Trim(folder));
    reader->SetOnTerminate([this] {
        readerEnded_ = true;
        DownloadFinished();
    });
    try {
        reader->Start();
    } catch (const std::exception& error) {
        delete reader;
        err_ << error.what() << '.' << std::endl;
        return false;
    }
    return true;
}

void TCliRun::ServeUntilAllEnded()
{
    while (!readerEnded_ || TThread::RunningCount() > 0) {
        ui_.ServeFor(kServeSlice);
        UpdateProgress();
    }
}

int TCliRun::Finish()
{
    ClearProgress();
    const TRunCounters& counters = engine_.Counters;
    const int saved = counters.PicDone;
    const int started = counters.PicTotal;
    const int failed = started > saved ? started - saved : 0;
    const bool readIncomplete = fetchFailed_ || !counters.ReadFinished;
    err_ << ClosingLine(saved, failed, readIncomplete) << std::endl;
    return failed == 0 && !readIncomplete ? kExitAllSaved : kExitIncomplete;
}

void TCliRun::UpdateProgress()
{
    const TRunCounters& counters = engine_.Counters;
    if (!showProgress_ || counters.PicTotal == 0)
        return;
    const std::string progress = "已保存 " + std::to_string(counters.PicDone.load()) + "/" +
                                 std::to_string(counters.PicTotal.load());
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
