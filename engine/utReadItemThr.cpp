/*
 * Runs the reading side of a collection run on its own thread: Execute fetches through one HTTP
 * client, sends item and mall addresses to the item reader and the rest to the generic reader,
 * then tells the run its reading has finished. Log and the picture starters report to the window
 * and the run through Synchronize.
 */
#include "engine/utReadItemThr.h"

#include "engine/utDownloadPic.h"
#include "engine/utPictureList.h"
#include "engine/utTextScan.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"

TReadItemThr::TReadItemThr(std::shared_ptr<TCollectionRun> run)
    : TThread(run->Engine().Ui), run_(std::move(run))
{
}

TReadItemThr::~TReadItemThr() = default;

void TReadItemThr::SetUrl(const std::string& url)
{
    Url = url;
}

void TReadItemThr::SetSaveDir(const std::string& dir)
{
    // An empty folder means the working folder, "./".
    SaveDir = dir.empty() ? std::string("./") : dir;
    if (SaveDir.back() != '/')
        SaveDir += '/';
    if (!DirectoryExists(SaveDir)) {
        // A folder that cannot be made is passed over here; the failure shows when a file is
        // written into it.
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
    const TSettings& settings = Settings();
    // The hosts are searched anywhere in the address, not only as its host.
    if (Contains(Url, settings.ItemHost) || Contains(Url, settings.MallHost))
        ReadItemPage();
    else
        ReadGenericPage();
    run_->ReadingFinished();
    FreeHttp();
}

void TReadItemThr::CreateHttp()
{
    Http = std::make_unique<THttpClient>(Settings().Timings.ReaderReadTimeoutMs);
}

void TReadItemThr::FreeHttp()
{
    Http.reset();
}

void TReadItemThr::Log(const std::string& text)
{
    // The text is kept in a member for the lambda to read on the UI thread.
    LogText = text;
    Synchronize([this] { run_->Engine().Window.AddLog(LogText); });
}

bool TReadItemThr::FetchLogged(const std::string& url, const std::string& errorPrefix,
                               std::string& body)
{
    try {
        body = Http->Get(url);
        return true;
    } catch (const EHttpError& error) {
        // Only an EHttpError is caught; the run is marked not read before the reason is logged.
        run_->PageNotRead();
        Log(errorPrefix + error.what());
        return false;
    }
}

bool TReadItemThr::KeepsExistingFile(const std::string& address, const std::string& path,
                                     const std::string& fileName)
{
    if (!run_->Request().NoClobber || !PathExists(path))
        return false;
    Log(address + " --> " + fileName + " 已存在，跳过");
    return true;
}

void TReadItemThr::StartPicture(const std::string& address, const std::string& path,
                                const std::string& fileName, TPictureList& pictures)
{
    auto* task = new TDownloadPic(run_);
    task->SetSavePath(path);
    task->SetUrl(address);
    // Listed before it starts, so that the task can name the file it finally takes.
    task->SetListEntry(pictures.AddPicture(address, path));
    try {
        // If Start throws, the task never ran and is deleted here; once started it frees itself
        // when its Execute ends.
        task->Start();
    } catch (...) {
        delete task;
        throw;
    }
    Log(address + " --> " + fileName + " 下载中...");
    run_->PictureStarted();
}
