/*
 * Fetches the maker site's notice on a worker thread. When the reply holds more than blank space,
 * it hands the reply to the log on the UI thread.
 */
#include "utCheckUpdateThr.h"

#include "engine/utTextScan.h"
#include "platform/HttpClient.h"

TCheckUpdate::TCheckUpdate(IUiHandover& ui, const TSettings& settings, TAddLog addLog)
    : TThread(ui),
      noticeUrl_(settings.MakerSite + kNoticePath),
      timings_(settings.Timings),
      addLog_(std::move(addLog))
{
}

TCheckUpdate::~TCheckUpdate() = default;

void TCheckUpdate::Execute()
{
    SetFreeOnTerminate(true);
    Http = std::make_unique<THttpClient>(timings_.UpdateReadTimeoutMs);
    std::string reply;
    try {
        reply = Http->Get(noticeUrl_);
    } catch (...) {
        // A failed check stays silent; the reply stays empty.
    }
    if (!IsBlank(reply)) {
        // Kept in a member before the handover, since ShowUpdateInfo reads it from there.
        Info = reply;
        Synchronize([this] { ShowUpdateInfo(); });
    }
    Sleep(timings_.UpdateSleepMs);
    Http.reset();
}

void TCheckUpdate::ShowUpdateInfo()
{
    addLog_(Info);
}
