#include "utReadItemThr.h"

#include "FileSystem.h"
#include "HttpClient.h"
#include "utDownloadPic.h"
#include "utTextScan.h"

void PicDownloaded(TEngine& engine)
{
    TRunCounters& counters = engine.Counters;
    ++counters.PicDone;
    if (counters.ReadFinished && counters.PicDone >= counters.PicTotal)
        engine.Window.DownloadFinished();
}

TReadItemThr::TReadItemThr(TEngine& engine) : TThread(engine.Ui), engine_(engine) {}

TReadItemThr::~TReadItemThr() = default;

void TReadItemThr::SetUrl(const std::string& url)
{
    Url = url;
}

void TReadItemThr::SetSaveDir(const std::string& dir)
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

void TReadItemThr::Execute()
{
    SetFreeOnTerminate(true);
    CreateHttp();
    const TSettings& settings = engine_.Settings;
    if (Contains(Url, settings.ItemHost) || Contains(Url, settings.MallHost))
        ReadItemPage();
    else
        ReadGenericPage();
    engine_.Counters.ReadFinished = true;
    FreeHttp();
}

void TReadItemThr::CreateHttp()
{
    Http = std::make_unique<THttpClient>(engine_.Settings.Timings.ReaderReadTimeoutMs);
}

void TReadItemThr::FreeHttp()
{
    Http.reset();
}

void TReadItemThr::Log(const std::string& text)
{
    LogText = text;
    Synchronize([this] { engine_.Window.AddLog(LogText); });
}

bool TReadItemThr::FetchLogged(const std::string& url, const std::string& errorPrefix,
                               std::string& body)
{
    try {
        body = Http->Get(url);
        return true;
    } catch (const EHttpError& error) {
        Log(errorPrefix + error.what());
        return false;
    }
}

void TReadItemThr::NotifyDownloadFinished()
{
    Synchronize([this] { engine_.Window.DownloadFinished(); });
}

void TReadItemThr::StartDownload(const std::string& savePath, const std::string& address)
{
    auto* task = new TDownloadPic(engine_);
    task->SetSavePath(savePath);
    task->SetUrl(address);
    try {
        task->Start();
    } catch (...) {
        delete task;
        throw;
    }
}
