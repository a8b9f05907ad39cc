#include "engine/run/PageReader.h"

#include "engine/download/DownloadScheduler.h"
#include "engine/download/PictureDownload.h"
#include "engine/download/PictureList.h"
#include "engine/item/ItemCollector.h"
#include "engine/item/SharedAddress.h"
#include "engine/item/ShortLink.h"
#include "engine/page/GenericCollector.h"
#include "engine/page/RenderedPage.h"
#include "engine/page/ResolveUrl.h"
#include "engine/RequestHeaders.h"
#include "engine/page/TextScan.h"
#include "engine/run/StartAddress.h"
#include "platform/AsciiText.h"
#include "platform/ChildProcess.h"
#include "platform/ExceptionText.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"
#include "platform/TemporaryFolder.h"
#include "platform/UrlParts.h"

#include <algorithm>
#include <exception>

namespace {

// A data: address may hold a whole picture: the log shows its start.
constexpr size_t kShownAddressBytes = 80;

std::string Shortened(const std::string& address)
{
    return address.size() <= kShownAddressBytes ? address
                                                : address.substr(0, kShownAddressBytes) + "…";
}

}  // namespace

TPageReader::TPageReader(std::shared_ptr<TCollectionRun> run)
    : TThread(run->Engine().Ui, run->Engine().Network.Threads), run_(std::move(run)),
      ofRun_(*run_)
{}

TPageReader::~TPageReader() = default;

void TPageReader::SetUrl(const std::string& url)
{
    url_ = url;
}

void TPageReader::SetSaveDir(const std::string& dir)
{
    saveDir_ = dir.empty() ? std::string("./") : dir;
    if (saveDir_.back() != '/')
        saveDir_ += '/';
    // A folder that cannot be made fails the list file written in it, which says why.
    if (!Settings().ListOnly)
        static_cast<void>(MakeFolders(saveDir_));
}

void TPageReader::Execute()
{
    SetFreeOnTerminate(true);
    try {
        // Also a run that fetches nothing leaves the folder without a killed run's parts.
        RemoveLeftoverParts(saveDir_);
        // A page that drips its bytes is given up at its time limit, as is each sheet.
        THttpLimits limits;
        limits.connectTo = Settings().ConnectTo;
        limits.transferTimeoutMs = Settings().Timings.PageReadLimitMs;
        http_ = std::make_unique<THttpClient>(run_->Engine().Network.Loop,
                                              Settings().Timings.ReaderReadTimeoutMs, limits);
        http_->SetRequestHeaders(PageRequestHeaders(Settings()));
        http_->SetExtras({Settings().Requests.Headers, Settings().Requests.CookieFile});
        http_->SetStopFlag(&run_->StopFlag());
        Collect();
        run_->ReadingFinished();
    } catch (...) {
        Escaped(ExceptionText(std::current_exception()));
    }
    http_.reset();
}

void TPageReader::Escaped(const std::string& reason)
{
    run_->PageNotRead();
    Log("读取中断：" + reason);
}

void TPageReader::Collect()
{
    // A pasted share text means its address; a mobile item page, the PC page of its number.
    std::string url = SharedAddress(url_, Settings());
    if (IsShortItemLink(url)) {
        TResult<std::string> itemUrl = FollowShortLink(*this, url);
        if (!itemUrl)
            return;
        url = std::move(itemUrl).Value();
    }
    if (IsItemPageAddress(url, Settings()))
        TItemCollector(*this).Collect(url);
    else
        TGenericCollector(*this).Collect(url);
}

void TPageReader::Log(const std::string& text)
{
    Ui().Post([run = run_, text] { run->Engine().Window.AddLog(text); });
}

TResult<TFetchedText> TPageReader::FetchLogged(const std::string& url,
                                               const std::string& errorPrefix)
{
    TResult<TFetchedText> fetched = FetchQuietly(url);
    if (!fetched) {
        run_->PageNotRead();
        Log(errorPrefix + fetched.Error().reason);
    }
    return fetched;
}

TResult<TFetchedText> TPageReader::FetchQuietly(const std::string& url)
{
    PaceRequest(url);
    TResult<std::string, THttpError> got = http_->Get(url);
    if (!got)
        return Failed(got.Error().message);
    return TFetchedText{std::move(got).Value(), http_->EffectiveUrl()};
}

void TPageReader::PaceRequest(const std::string& url)
{
    const int waitMs =
        run_->Engine().Shared->Pacing.ReserveMs(ServerKeyOf(url), Settings().Requests.WaitMs);
    if (waitMs > 0)
        run_->WaitUnlessStopped(waitMs);
}

TResult<TRenderedPage> TPageReader::RenderPage(const std::string& url)
{
    const TRenderSettings& render = Settings().Render;
    if (render.Helper.empty())
        return Failed("找不到 imgarner-render");
    PaceRequest(url);
    TChildLimits limits;
    limits.TimeLimitMs = render.TimeLimitMs + render.GraceMs;
    limits.Stop = &run_->StopFlag();
    // The engine's own files go into a folder removed here, also after a helper was killed.
    const TTemporaryFolder home("imgarner-render");
    std::vector<std::string> args = RenderArguments(Settings(), url);
    if (!home.Path().empty())
        args.insert(args.begin() + 1, "--home=" + home.Path());
    const TChildResult result = RunChild(args, limits);
    std::string reason;
    if (result.Succeeded()) {
        TResult<TRenderedPage> page = ParseRenderOutput(result.Out);
        if (page)
            return page;
        reason = "imgarner-render gave no whole answer (" + page.Error().reason + ")";
    } else {
        reason = "imgarner-render " + ChildEndText(result);
    }
    // The helper's own last word says what went wrong with the page.
    const size_t at = result.Err.rfind("imgarner-render: ");
    if (at != std::string::npos) {
        const size_t end = result.Err.find('\n', at);
        std::string said = result.Err.substr(at + 17, end - at - 17);
        std::replace_if(said.begin(), said.end(), IsControlByte, ' ');
        reason += ": " + said;
    }
    return Failed(reason);
}

void TPageReader::PageNotRead(const std::string& reason)
{
    run_->PageNotRead();
    Log(reason);
}

void TPageReader::ListNotWritten(const std::string& reason)
{
    run_->PageNotRead();
    Log("写入列表文件出错：" + reason);
}

TPictureStart TPageReader::StartPicture(const std::string& rawAddress, const std::string& folder,
                                        const std::string& naturalName, TPictureList& pictures,
                                        const TNameChooser& chooseName,
                                        std::vector<TFullSizeCandidate> candidates,
                                        std::shared_ptr<TNamedSizes> sizes)
{
    if (run_->Cancelled())
        return TPictureStart::Cancelled;
    // No control byte of a page's address may reach a log line or a list entry.
    const std::string address = CleanedAddress(rawAddress);
    // A blank one is started still: its task fails it as having no address.
    if (!IsBlank(address) && !HasWebScheme(address)) {
        if (notHttp_.insert(address).second)
            Log(Shortened(address) + " 不是 http 或 https 图片地址，跳过");
        return TPictureStart::Skipped;
    }
    for (TFullSizeCandidate& candidate : candidates)
        candidate.Url = CleanedAddress(candidate.Url);
    if (Settings().ListOnly) {
        const std::string listed = candidates.empty() ? address : candidates.front().Url;
        Ui().Post([run = run_, listed] { run->Engine().Window.AddressListed(listed); });
        return TPictureStart::Kept;
    }
    if (run_->Request().NoClobber && PathExists(folder + naturalName)) {
        Log(address + " --> " + naturalName + " 已存在，跳过");
        return TPictureStart::Kept;
    }
    const TChosenName chosen = chooseName ? chooseName(naturalName) : TChosenName{naturalName, {}};
    const std::string& fileName = chosen.name;
    const std::string path = folder + fileName;
    auto task = std::make_unique<TPictureDownload>(run_);
    task->SetSavePath(path);
    task->SetExistingPath(chosen.existingPath);
    task->SetUrl(address);
    // A lone link is a candidate too: it may answer with a page about the picture.
    if (candidates.size() > 1 || (!candidates.empty() && candidates.front().Link))
        task->SetCandidates(std::move(candidates), std::move(sizes));
    // Listed before it starts, so that the task can name the file it finally takes.
    task->SetListEntry(pictures.AddPicture(address, path));
    Log(address + " --> " + fileName + " 下载中...");
    TPictureDownload::Start(std::move(task));
    return TPictureStart::Started;
}
