#pragma once

#include "engine/Settings.h"
#include "platform/HttpClient.h"
#include "platform/Thread.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TNetwork;

// Asks the maker's server once for a notice text and hands a reply that is not blank to
// the log. Every failure stays silent. Frees itself when it ends.
class TUpdateNotice : public TThread {
public:
    using TAddLog = std::function<void(const std::string&)>;

    // addLog runs on the UI thread, handed over through ui; the task runs on network's
    // threads.
    TUpdateNotice(IUiHandover& ui, TNetwork& network, const TSettings& settings,
                  TAddLog addLog);
    ~TUpdateNotice() override;

    // Behind the maker site address: the product's code name and version.
    static constexpr const char* kNoticePath =
        "/update/getsoftinfo.asp?softname=zorvane&ver=100";

protected:
    void Execute() override;

private:
    std::unique_ptr<THttpClient> Http;
    TNetwork& network_;
    const std::string noticeUrl_;
    const TTimings timings_;
    const std::vector<std::string> connectTo_;
    const THttpRequestHeaders headers_;
    const TAddLog addLog_;
};
