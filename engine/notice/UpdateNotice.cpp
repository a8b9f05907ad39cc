/*
 * Runs the notice request once on a worker thread. The constructor copies the address, timings,
 * connect list and headers from the settings, so Execute reads no settings and posts any non-blank
 * reply to the UI thread.
 */
#include "engine/notice/UpdateNotice.h"

#include "engine/RequestHeaders.h"
#include "engine/download/Network.h"
#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"
#include "platform/HttpClient.h"
#include "platform/UiHandover.h"

TUpdateNotice::TUpdateNotice(IUiHandover& ui, TNetwork& network, const TSettings& settings,
                             TAddLog addLog)
    : TThread(ui, network.Threads),
      network_(network),
      noticeUrl_(settings.MakerSite + kNoticePath),
      timings_(settings.Timings),
      connectTo_(settings.ConnectTo),
      headers_(NoticeRequestHeaders(settings)),
      addLog_(std::move(addLog))
{
}

TUpdateNotice::~TUpdateNotice() = default;

void TUpdateNotice::Execute()
{
    // The thread object deletes itself after Execute, so no caller may keep using it.
    SetFreeOnTerminate(true);
    THttpLimits options;
    options.connectTo = connectTo_;
    Http = std::make_unique<THttpClient>(network_.Loop, timings_.UpdateReadTimeoutMs, options);
    Http->SetRequestHeaders(headers_);
    // The check ends when the network goes, as the process's end once ended it.
    Http->SetStopFlag(&network_.Stopping);
    // A failed check stays silent.
    const std::string reply = Http->Get(noticeUrl_).ValueOr(std::string());
    if (!IsBlank(reply))
        Ui().Post([addLog = addLog_, reply] { addLog(reply); });
    Http.reset();
}
