#pragma once

#include "engine/run/CollectionRun.h"
#include "platform/Thread.h"

#include <memory>
#include <string>

class THttpClient;
class TPictureList;

// The reader task of one collection run: fetches the page, runs the collector that fits
// the address, and marks the run's reading finished.
class TPageReader : public TThread {
public:
    explicit TPageReader(std::shared_ptr<TCollectionRun> run);
    ~TPageReader() override;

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
    // Starts the download of one accepted picture, logs it, counts it and lists it.
    // existingPath: a file already under the picture's own name, when path is another.
    void StartPicture(const std::string& address, const std::string& path,
                      const std::string& fileName, TPictureList& pictures,
                      const std::string& existingPath = {});
    // With NoClobber, a picture whose file is already there: logged and left alone.
    bool KeepsExistingFile(const std::string& address, const std::string& path,
                           const std::string& fileName);
    const TSettings& Settings() const { return run_->Settings(); }

    const std::shared_ptr<TCollectionRun> run_;
    std::string LogText;
    std::string ItemTitle;
    std::string ItemId;
    std::unique_ptr<THttpClient> Http;
    std::string Url;
    std::string PageUrl;  // the page's own address once fetched, after its redirects
    std::string SaveDir;
};
