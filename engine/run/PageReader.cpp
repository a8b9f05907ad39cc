#include "engine/run/PageReader.h"

#include "engine/download/PictureDownload.h"
#include "engine/download/PictureList.h"
#include "engine/page/TextScan.h"
#include "engine/RequestHeaders.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"

TPageReader::TPageReader(std::shared_ptr<TCollectionRun> run)
    : TThread(run->Engine().Ui), run_(std::move(run))
{
}

TPageReader::~TPageReader() = default;

void TPageReader::SetUrl(const std::string& url)
{
    Url = url;
}

void TPageReader::SetSaveDir(const std::string& dir)
{
    SaveDir = dir.empty() ? std::string("./") : dir;
    if (SaveDir.back() != '/')
        SaveDir += '/';
    if (!DirectoryExists(SaveDir)) {
        try {
            ForceDirectories(SaveDir);
        } catch (const EFileError&) {
        }
    }
}

void TPageReader::Execute()
{
    SetFreeOnTerminate(true);
    // Also a run that fetches nothing leaves the folder without a killed run's parts.
    RemoveLeftoverParts(SaveDir);
    CreateHttp();
    const TSettings& settings = Settings();
    if (Contains(Url, settings.ItemHost) || Contains(Url, settings.MallHost))
        ReadItemPage();
    else
        ReadGenericPage();
    run_->ReadingFinished();
    FreeHttp();
}

void TPageReader::CreateHttp()
{
    // A page that drips its bytes is given up at its time limit, as is each sheet.
    THttpLimits limits;
    limits.transferTimeoutMs = Settings().Timings.PageReadLimitMs;
    Http = std::make_unique<THttpClient>(Settings().Timings.ReaderReadTimeoutMs, limits);
    Http->SetRequestHeaders(PageRequestHeaders(Settings()));
    Http->SetStopFlag(&run_->StopFlag());
}

void TPageReader::FreeHttp()
{
    Http.reset();
}

void TPageReader::Log(const std::string& text)
{
    LogText = text;
    Synchronize([this] { run_->Engine().Window.AddLog(LogText); });
}

bool TPageReader::FetchLogged(const std::string& url, const std::string& errorPrefix,
                               std::string& body)
{
    try {
        body = Http->Get(url);
        return true;
    } catch (const EHttpError& error) {
        run_->PageNotRead();
        Log(errorPrefix + error.what());
        return false;
    }
}

bool TPageReader::KeepsExistingFile(const std::string& address, const std::string& path,
                                     const std::string& fileName)
{
    if (!run_->Request().NoClobber || !PathExists(path))
        return false;
    Log(address + " --> " + fileName + " 已存在，跳过");
    return true;
}

void TPageReader::StartPicture(const std::string& address, const std::string& path,
                                const std::string& fileName, TPictureList& pictures)
{
    auto task = std::make_unique<TPictureDownload>(run_);
    task->SetSavePath(path);
    task->SetUrl(address);
    TPictureDownload::Start(std::move(task));
    Log(address + " --> " + fileName + " 下载中...");
    run_->PictureStarted();
    pictures.AddPicture(address, path);
}
