#pragma once

#include "render/RenderArgs.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWebEngineProfile;
class QWebEngineView;
class TGuardedPage;
class TRequestGuard;

// What a rendered page showed.
struct TRenderResult {
    std::string PageUrl;  // where the page ended, after redirects
    // The final DOM's, then those only requested, then those script fetched as pictures.
    std::vector<std::string> Pictures;
    std::string Html;     // the final DOM
    int Screens = 0;
    bool TimeUp = false;
    int Blocked = 0;      // requests the guard refused
};

// Loads a page in an off-the-record profile (or the login profile it is given) and a
// desktop-sized view, scrolls it down a screen at a time until it stops growing and its
// network has been quiet, within the time limit and the number of screens, waits for an
// item's description, then reads the pictures off its DOM.
class TPageRender : public QObject {
public:
    // Called once: what the page showed, or why it showed nothing.
    using TDone = std::function<void(TResult<TRenderResult> result)>;

    TPageRender(const TRenderArgs& args, TDone done);
    ~TPageRender() override;

    void Start();

private:
    void Loaded(bool ok);
    void WaitQuiet(const std::function<void()> next);
    void Step();
    // At the page's end: scrolls to an item's description and waits for its pictures.
    void WaitDescription();
    void Finish();
    bool TimeLeft() const;
    // Adds those not yet in the result, in their order.
    void AddPictures(const std::vector<std::string>& pictures);

    const TRenderArgs args_;
    TDone done_;
    QWebEngineProfile* profile_ = nullptr;
    TRequestGuard* guard_ = nullptr;
    TGuardedPage* page_ = nullptr;
    std::unique_ptr<QWebEngineView> view_;
    QElapsedTimer clock_;
    QTimer limit_;
    QTimer poll_;
    std::function<void()> afterQuiet_;
    qint64 quietSince_ = 0;
    double lastHeight_ = -1;
    int descriptionWaits_ = 0;
    bool loaded_ = false;
    bool finishing_ = false;
    TRenderResult result_;
};
