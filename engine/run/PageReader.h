#pragma once

#include "engine/page/CollectorHost.h"
#include "engine/run/CollectionRun.h"
#include "platform/Thread.h"

#include <memory>
#include <set>
#include <string>

class THttpClient;

// The reader task of one collection run: fetches the page, runs the collector that fits
// the address, and marks the run's reading finished. What escapes a collector is logged
// with its reason and leaves the page not read.
class TPageReader : public TThread, private ICollectorHost {
public:
    explicit TPageReader(std::shared_ptr<TCollectionRun> run);
    ~TPageReader() override;

    void SetUrl(const std::string& url);
    // Stores the folder with a trailing "/" and makes it (and its parents) when missing.
    void SetSaveDir(const std::string& dir);

protected:
    void Execute() override;
    // The page counts as not read; the log says why.
    void Escaped(const std::string& reason) override;

private:
    void Collect();
    // With a wait between requests to one server, holds this request back until its turn.
    void PaceRequest(const std::string& url);

    const TSettings& Settings() const override { return run_->Settings(); }
    const std::string& SaveDir() const override { return saveDir_; }
    bool RenderWanted() const override
    {
        return Settings().Render.Enabled || run_->Request().Render;
    }
    bool FullSizeWanted() const override
    {
        return Settings().FullSize.Enabled && run_->Request().FullSize;
    }
    bool Cancelled() const override { return run_->Cancelled(); }
    void Log(const std::string& text) override;
    TResult<TFetchedText> FetchLogged(const std::string& url,
                                      const std::string& errorPrefix) override;
    TResult<TFetchedText> FetchQuietly(const std::string& url) override;
    void PageNotRead(const std::string& reason) override;
    void ListNotWritten(const std::string& reason) override;
    TPictureStart StartPicture(const std::string& address, const std::string& folder,
                               const std::string& fileName, TPictureList& pictures,
                               const TNameChooser& chooseName,
                               std::vector<TFullSizeCandidate> candidates,
                               std::shared_ptr<TNamedSizes> sizes) override;
    TResult<TRenderedPage> RenderPage(const std::string& url) override;

    const std::shared_ptr<TCollectionRun> run_;
    const TCollectionRun::TTaskMark ofRun_;
    std::unique_ptr<THttpClient> http_;
    std::string url_;
    std::string saveDir_;
    std::set<std::string> notHttp_;  // addresses logged as skipped, each once
};
