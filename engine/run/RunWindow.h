#pragma once

#include "engine/download/PictureFacts.h"

#include <cstdint>
#include <string>

// How far the pictures of one run have come.
struct TRunProgress {
    int32_t Started = 0;
    int32_t Saved = 0;
    int32_t Failed = 0;
    int32_t Skipped = 0;  // fetched, and turned away by the rules or as a repeat
    int64_t Bytes = 0;    // picture bytes received so far

    int32_t Ended() const { return Saved + Failed + Skipped; }
};

// What a finished run gives its front end.
struct TRunResult {
    TRunProgress Pictures;
    // False when the page or an item description could not be read, or reading broke off.
    bool PageRead = false;
    bool Interrupted = false;
};

// One picture of a run that has ended, saved, failed or skipped.
struct TPictureReport {
    std::string Address;
    std::string Path;    // the file it was saved to, or was meant for; a repeat's first file
    bool Saved = false;
    std::string Reason;  // why it failed or was skipped; empty when saved
    bool Skipped = false;
    std::string Page;     // the address of the run's page
    TPictureFacts Facts;  // when the run's rules read them
    std::string SavedFrom;  // the larger version the file came from; empty: Address
};

// The log's line for a picture that failed, in the window as on the command line.
inline std::string PictureFailedText(const std::string& address, const std::string& reason)
{
    return address + " 下载失败：" + reason;
}

// What the engine needs of the front end. Everything runs on the UI thread.
class IRunWindow {
public:
    virtual ~IRunWindow() = default;
    virtual void AddLog(const std::string& text) = 0;
    // The reader task has ended: another run may start.
    virtual void ReaderEnded() = 0;
    // Every picture of the run has ended; the notice and the closing count are logged.
    virtual void DownloadFinished(const TRunResult& result) = 0;
    virtual void ProgressChanged(const TRunProgress& progress) { (void)progress; }
    // A picture has started, in the page's order, under the address the page names.
    virtual void PictureStarted(const std::string& address) { (void)address; }
    // A picture has ended; called before the progress that counts it.
    virtual void PictureEnded(const TPictureReport& report) { (void)report; }
    // In list mode: an address that would be saved, in its full size.
    virtual void AddressListed(const std::string& address) { (void)address; }
};
