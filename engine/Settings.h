#pragma once

#include "engine/download/DownloadLimits.h"
#include "engine/download/PictureRules.h"
#include "engine/download/RequestPacing.h"
#include "engine/page/RenderSettings.h"

#include <cstdint>
#include <string>
#include <vector>

// Every wait and time-out of the program, in milliseconds, in one place. Tests shorten them.
struct TTimings {
    int ReaderReadTimeoutMs = 60000;
    int PageReadLimitMs = 120000;  // the whole of a page, a style sheet or a description
    int PictureReadTimeoutMs = 65000;
    int BlankTaskWaitMs = 1000;
    int RetryPauseMs = 3000;
    int StopGraceMs = 500;  // after a stop, a picture still under way is failed by its run
    int UpdateReadTimeoutMs = 60000;
    int BannerFirstMs = 1000;
    int BannerIntervalMs = 180000;
};

// Larger versions of the pictures a page shows, by the full-size rules.
struct TFullSizeSettings {
    bool Enabled = true;
    bool KeepThumbnails = false;  // every size a page names saved, not one file a picture
    int RuleFailuresToDrop = 3;   // in a row on one server: the rule is not tried there again
    // Before it falls back on the sizes the page names, a picture waits for the page's read
    // to end, so that it knows them all: in steps of PageWaitMs, PagePatienceMs at most.
    int PageWaitMs = 20;
    int PagePatienceMs = 2000;
};

// Fixed values of the build, handed to the code as a plain struct.
struct TSettings {
    std::string MakerSite;        // scheme and host, no trailing "/"
    std::string MakerShop;
    std::string MakerContact;     // messaging number, then chat ID, each behind its label
    std::string ItemHost;         // marketplace item pages
    std::string MallHost;         // mall item pages
    std::string DescPrefix;       // description server, scheme and host
    std::string DescShortPrefix;  // the same cut before the host's first dot
    int64_t MaxPictureBytes = 0;  // a larger picture body fails the download
    // What one page may bring: picture addresses and style sheets beyond these are skipped.
    int MaxPageReferences = 100000;
    int MaxStyleSheets = 64;
    // Pages behind a page's thumbnails read for their full-size pictures (0: none).
    int MaxThumbnailPages = 50;
    // A link to a picture that answers with a page is read this far for the page's picture.
    int64_t MaxLinkPageBytes = int64_t(2) << 20;
    int64_t MaxRunBytes = int64_t(20) << 30;  // a run writes no more; it then ends (0: no cap)
    // Where every HTTP client connects for a name instead of where the name leads
    // (CURLOPT_CONNECT_TO entries); none in the build.
    std::vector<std::string> ConnectTo;
    std::string UserAgent;        // sent with every request
    // Sent as Referer with every request: an address, kRefererPage for the page's own
    // address with the pictures' requests, or "" for none.
    std::string Referer;
    static constexpr const char* kRefererPage = "page";
    TTimings Timings;
    TDownloadLimits Download;
    TRequestOptions Requests;
    TPictureRules Keep;
    bool ReadableNames = false;  // percent-encoded UTF-8 in picture names decoded
    // Full-size pictures behind a page's links and its og:image / twitter:image taken too.
    bool LinkedPictures = true;
    TRenderSettings Render;
    TFullSizeSettings FullSize;
    // The addresses that would be saved are listed, one a line, and nothing is fetched.
    bool ListOnly = false;

    static TSettings FromBuild();

    // The contact line's first item: the messaging number behind its label.
    std::string MakerContactFirstItem() const;
};
