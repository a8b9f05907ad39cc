#pragma once

#include "Engine.h"
#include "Thread.h"

#include <memory>
#include <string>

class THttpClient;

// Fetches one picture into memory and writes it to one file, with up to three attempts;
// reports a saved picture through PicDownloaded, ends silently otherwise.
class TDownloadPic : public TThread {
public:
    explicit TDownloadPic(TEngine& engine);
    ~TDownloadPic() override;

    void SetSavePath(const std::string& path) { SavePath = path; }
    void SetUrl(const std::string& url) { Url = url; }

protected:
    void Execute() override;

private:
    static constexpr int kAttempts = 3;

    bool Attempt(std::string& buffer);

    TEngine& engine_;
    std::unique_ptr<THttpClient> Http;
    std::string Url;
    std::string SavePath;
};
