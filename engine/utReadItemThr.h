#pragma once

#include "Engine.h"
#include "Thread.h"

#include <memory>
#include <string>

class THttpClient;

// The reader task of one collection run: fetches the page, runs the collector that fits
// the address, and marks the run's reading finished.
class TReadItemThr : public TThread {
public:
    explicit TReadItemThr(TEngine& engine);
    ~TReadItemThr() override;

    void SetUrl(const std::string& url);
    // Stores the folder with a trailing "/" and makes it (and its parents) when missing.
    void SetSaveDir(const std::string& dir);

    const std::string& GetSaveDir() const { return SaveDir; }

protected:
    void Execute() override;

    // Collectors; each runs on this task's thread.
    virtual void ReadGenericPage();
    virtual void ReadItemPage();
    void CollectMainPictures(const std::string& page);
    // descUrl is the description's own address, against which relative pictures resolve.
    void CollectDescPictures(const std::string& description, const std::string& descUrl);

    void CreateHttp();
    void FreeHttp();
    // Shows one line in the log; returns once it is on screen.
    void Log(const std::string& text);
    // GET through Http; a failure is logged behind errorPrefix and gives false.
    bool FetchLogged(const std::string& url, const std::string& errorPrefix, std::string& body);
    // Hands the completion notice to the window and waits for it.
    void NotifyDownloadFinished();
    // Creates, configures and starts one picture download task.
    void StartDownload(const std::string& savePath, const std::string& address);

    TEngine& engine_;
    std::string LogText;
    std::string ItemTitle;
    std::string ItemId;
    std::unique_ptr<THttpClient> Http;
    std::string Url;
    std::string SaveDir;
};
