#include "engine/run/CollectionRun.h"

#include "engine/download/DownloadScheduler.h"
#include "engine/run/PageReader.h"
#include "engine/page/TextScan.h"

namespace {

const char* const kAllDone = "全部下载完成，请到保存目录下查看。";

}  // namespace

TCollectionRun::TCollectionRun(TEngine& engine, TRunRequest request)
    : engine_(engine), request_(std::move(request))
{
}

void TCollectionRun::Stop()
{
    cancelled_ = true;
    TDownloadScheduler::Instance().WakeStopping();
}

void TCollectionRun::PictureStarted()
{
    ++counters_.PicTotal;
}

void TCollectionRun::ReaderEnded()
{
    readerEnded_ = true;
    engine_.Window.ReaderEnded();
    EndWhenDone();
}

void TCollectionRun::PictureSaved(const std::string& address, const std::string& path)
{
    ++counters_.PicDone;
    engine_.Window.PictureEnded({address, path, true, {}});
    engine_.Window.ProgressChanged(Progress());
    EndWhenDone();
}

void TCollectionRun::PictureFailed(const std::string& address, const std::string& path,
                                  const std::string& reason)
{
    ++counters_.PicFailed;
    engine_.Window.AddLog(address + " 下载失败：" + reason);
    engine_.Window.PictureEnded({address, path, false, reason});
    engine_.Window.ProgressChanged(Progress());
    EndWhenDone();
}

TRunProgress TCollectionRun::Progress() const
{
    TRunProgress progress;
    progress.Started = counters_.PicTotal;
    progress.Saved = counters_.PicDone;
    progress.Failed = counters_.PicFailed;
    return progress;
}

TRunResult TCollectionRun::Result() const
{
    TRunResult result;
    result.Pictures = Progress();
    result.PageRead = counters_.ReadFinished && !pageNotRead_;
    result.Interrupted = cancelled_;
    return result;
}

void TCollectionRun::EndWhenDone()
{
    if (ended_ || !readerEnded_)
        return;
    const TRunProgress progress = Progress();
    if (progress.Ended() < progress.Started)
        return;
    ended_ = true;
    const TRunResult result = Result();
    engine_.Window.AddLog(kAllDone);
    engine_.Window.AddLog(ClosingLine(result));
    engine_.Window.DownloadFinished(result);
}

std::string ClosingLine(const TRunResult& result)
{
    const TRunProgress& pictures = result.Pictures;
    std::string line = "已保存 " + std::to_string(pictures.Saved) + " 张图片，失败 "
                       + std::to_string(pictures.Failed) + " 张";
    if (!result.PageRead)
        line = "网页未能完整读取，" + line;
    if (result.Interrupted)
        line = "已中断，" + line;
    return line;
}

bool IsPageAddress(const std::string& address)
{
    const std::string folded = LowerCase(address);
    return !IsBlank(address) && (Contains(folded, "http://") || Contains(folded, "https://"));
}

std::shared_ptr<TCollectionRun> StartCollectionRun(TEngine& engine, TRunRequest request)
{
    auto run = std::make_shared<TCollectionRun>(engine, std::move(request));
    auto* reader = new TPageReader(run);
    reader->SetUrl(run->Request().Url);
    reader->SetSaveDir(run->Request().SaveDir);
    reader->SetOnTerminate([run] { run->ReaderEnded(); });
    try {
        reader->Start();
    } catch (...) {
        delete reader;
        throw;
    }
    return run;
}
