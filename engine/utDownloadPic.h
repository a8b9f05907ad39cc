#pragma once

#include "engine/CollectionRun.h"
#include "platform/Thread.h"

#include <memory>
#include <string>

class THttpClient;

// Fetches one picture into memory and writes it to one file, with up to three attempts;
// reports the saved or failed picture to its run.
class TDownloadPic : public TThread {
public:
    explicit TDownloadPic(std::shared_ptr<TCollectionRun> run);
    ~TDownloadPic() override;

    void SetSavePath(const std::string& path) { SavePath = path; }
    void SetUrl(const std::string& url) { Url = url; }

protected:
    void Execute() override;

private:
    static constexpr int kAttempts = 3;

    // Empty when the attempt saved the picture; otherwise why it failed.
    std::string Attempt(std::string& buffer);
    void ReportSaved();
    void ReportFailed(const std::string& reason);

    const std::shared_ptr<TCollectionRun> run_;
    std::unique_ptr<THttpClient> Http;
    std::string Url;
    std::string SavePath;
};
