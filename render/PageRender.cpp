/*
 * Drives one render from load to answer. Start loads the page, Loaded holds its address, Step
 * scrolls a screen at a time until the page stops growing, WaitDescription waits for an item's
 * description pictures, and Finish reads the DOM and the fetched pictures. Each wait goes through
 * WaitQuiet, which stores the next step in afterQuiet_ for poll_ to call, while limit_ calls
 * Finish whenever the time limit runs out. finishing_ turns every late callback away, and done_ is
 * swapped for null as it is called, so it runs once.
 */
#include "render/PageRender.h"

#include "render/CookieFile.h"
#include "render/DomPictures.h"
#include "render/GuardedPage.h"
#include "render/RequestGuard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <algorithm>

namespace {

// The page's network counts as quiet after this long without a request.
constexpr int kQuietMs = 500;
// How often poll_ checks whether the network has gone quiet.
constexpr int kPollMs = 100;
// A page whose network is never quiet moves on to its next screen after this long.
constexpr int kMostStepMs = 3000;
// The final DOM's reading is given this long past the time limit.
constexpr int kAnswerMs = 10000;
// An item's description comes when scrolled to: so many quiet waits for its pictures.
constexpr int kMostDescriptionWaits = 20;

QStringList HostList(const std::vector<std::string>& hosts)
{
    QStringList list;
    for (const std::string& host : hosts)
        list << QString::fromStdString(host);
    return list;
}

}  // namespace

TPageRender::TPageRender(const TRenderArgs& args, TDone done)
    : args_(args), done_(std::move(done))
{
    if (args_.Profile.empty()) {
        // No storage name: off the record, cookies, cache and storage in memory only.
        profile_ = new QWebEngineProfile(this);
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    } else {
        // The window's login profile: its cookies are what a logged-in page needs.
        profile_ = new QWebEngineProfile(QStringLiteral("login"), this);
        profile_->setPersistentStoragePath(QString::fromStdString(args_.Profile));
    }
    // Even a login profile keeps its HTTP cache in memory only.
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setSpellCheckEnabled(false);
    if (!args_.UserAgent.empty())
        profile_->setHttpUserAgent(QString::fromStdString(args_.UserAgent));
    // The guard sees every request of the profile: it blocks, records picture addresses and times
    // the last request for poll_.
    guard_ = new TRequestGuard(HostList(args_.AllowedHosts), this);
    profile_->setUrlRequestInterceptor(guard_);
    // Downloads are cancelled, so a page cannot save a file.
    connect(profile_, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });

    page_ = new TGuardedPage(profile_, this);
    QWebEngineScript watch;
    watch.setName(QStringLiteral("fetch-watch"));
    watch.setSourceCode(QString::fromUtf8(kFetchWatchScript));
    // Injected at document creation in the main world, so it wraps fetch and XMLHttpRequest before
    // the page's script runs; Finish reads its notes back from that same world.
    watch.setInjectionPoint(QWebEngineScript::DocumentCreation);
    watch.setWorldId(QWebEngineScript::MainWorld);
    watch.setRunsOnSubFrames(false);
    page_->scripts().insert(watch);
    view_ = std::make_unique<QWebEngineView>();
    view_->setPage(page_);
    view_->resize(args_.ViewWidth, args_.ViewHeight);
    connect(page_, &QWebEnginePage::loadFinished, this, &TPageRender::Loaded);

    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, &TPageRender::Finish);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] {
        // Quiet needs 500 ms both since WaitQuiet began and since the guard's last request. If
        // WaitQuiet began at 1000 ms and a request went out at 1200 ms, the poll at 1600 ms sees
        // min(600, 400) and keeps waiting; the poll at 1700 ms sees min(700, 500) and moves on.
        const qint64 sinceStep = clock_.elapsed() - quietSince_;
        const bool quiet = std::min<qint64>(sinceStep, guard_->QuietMs()) >= kQuietMs;
        // A page that is never quiet still moves on after kMostStepMs, and so does a run with no
        // time left, leaving the next step to call Finish.
        if (!quiet && sinceStep < kMostStepMs && TimeLeft())
            return;
        poll_.stop();
        if (afterQuiet_)
            afterQuiet_();
    });
}

TPageRender::~TPageRender()
{
    // The profile is a child of this object, deleted only after this body and before any later
    // child, so the view and the page are removed here to make sure no page outlives its profile.
    view_.reset();
    delete page_;
}

void TPageRender::Start()
{
    clock_.start();
    limit_.start(args_.TimeLimitMs);
    view_->show();
    // Cookies are stored before the load, so the very first request carries them.
    if (!args_.CookieFile.empty())
        for (const TFileCookie& entry : ReadCookieFile(QString::fromStdString(args_.CookieFile)))
            profile_->cookieStore()->setCookie(entry.Cookie, entry.Origin);
    page_->load(QUrl(QString::fromStdString(args_.Url)));
}

void TPageRender::AddPictures(const std::vector<std::string>& pictures)
{
    // A linear search keeps the first place of each address and skips later repeats.
    for (const std::string& picture : pictures)
        if (std::find(result_.Pictures.begin(), result_.Pictures.end(), picture) ==
            result_.Pictures.end())
            result_.Pictures.push_back(picture);
}

bool TPageRender::TimeLeft() const
{
    return clock_.elapsed() < args_.TimeLimitMs;
}

void TPageRender::Loaded(bool ok)
{
    // loadFinished can come more than once; only the first one counts, and none after Finish.
    if (loaded_ || finishing_)
        return;
    loaded_ = true;
    if (!ok) {
        finishing_ = true;
        limit_.stop();
        std::exchange(done_, nullptr)(Failed("the page could not be loaded"));
        return;
    }
    // The address is held only after the first load, so redirects during that load still take
    // effect.
    page_->HoldAddress();
    WaitQuiet([this] { Step(); });
}

void TPageRender::WaitQuiet(const std::function<void()> next)
{
    afterQuiet_ = next;
    quietSince_ = clock_.elapsed();
    poll_.start();
}

void TPageRender::Step()
{
    if (finishing_)
        return;
    if (result_.Screens >= args_.MaxScreens || !TimeLeft()) {
        Finish();
        return;
    }
    page_->runJavaScript(kScrollScript, QWebEngineScript::ApplicationWorld,
                         [this](const QVariant& answer) {
        if (finishing_)
            return;
        const QVariantList values = answer.toList();
        // A missing answer reads as height 0 and not at the bottom, so another screen is scrolled.
        const double height = values.value(0).toDouble();
        const bool bottom = values.value(1).toBool();
        ++result_.Screens;
        WaitQuiet([this, height, bottom] {
            page_->runJavaScript(kHeightScript, QWebEngineScript::ApplicationWorld,
                                 [this, height, bottom](const QVariant& now) {
                // For example, 5000 at the bottom and still 5000 after the wait means the page
                // stopped growing; 6200 means more content came, so another screen is scrolled.
                if (bottom && now.toDouble() <= height)
                    WaitDescription();
                else
                    Step();
            });
        });
    });
}

void TPageRender::WaitDescription()
{
    if (finishing_)
        return;
    page_->runJavaScript(kDescriptionScript, QWebEngineScript::ApplicationWorld,
                         [this](const QVariant& answer) {
        if (finishing_)
            return;
        const int pictures = answer.toInt();
        // descriptionWaits_ counts across calls, so the 21st answer ends the run even if the
        // description still has no pictures; -1 ends it at once.
        if (pictures < 0 || !TimeLeft() || ++descriptionWaits_ > kMostDescriptionWaits) {
            Finish();
            return;
        }
        // Once its pictures are there, they are given the time to load.
        WaitQuiet([this, pictures] {
            if (pictures > 0)
                Finish();
            else
                WaitDescription();
        });
    });
}

void TPageRender::Finish()
{
    if (finishing_)
        return;
    finishing_ = true;
    poll_.stop();
    limit_.stop();
    // TimeUp tells whether the limit was reached, whichever path led here.
    result_.TimeUp = !TimeLeft();
    // The time limit can end the run before the first load finishes; stopping the load lets the
    // DOM be read as it stands.
    if (!loaded_)
        page_->triggerAction(QWebEnginePage::Stop);
    // A page whose script never yields cannot answer: the run ends without its DOM.
    QTimer::singleShot(kAnswerMs, this, [this] {
        if (done_)
            std::exchange(done_, nullptr)(Failed("the page's script did not answer"));
    });
    // Run in the application world, so the page's script cannot change the functions this script
    // uses.
    page_->runJavaScript(kDomPicturesScript, QWebEngineScript::ApplicationWorld,
                         [this](const QVariant& answer) {
        if (!done_)
            return;
        const QJsonObject dom =
            QJsonDocument::fromJson(answer.toString().toUtf8()).object();
        result_.PageUrl = dom.value("href").toString().toStdString();
        if (result_.PageUrl.empty())
            result_.PageUrl = page_->url().toString().toStdString();
        result_.Html = dom.value("html").toString().toStdString();
        // The DOM's pictures go in first, as given, and AddPictures appends only new addresses
        // after them.
        for (const QJsonValue& picture : dom.value("pictures").toArray())
            result_.Pictures.push_back(picture.toString().toStdString());
        AddPictures(guard_->Pictures());
        result_.Blocked = guard_->Blocked();
        // Run in the main world because that is where kFetchWatchScript keeps its notes.
        page_->runJavaScript(kFetchedPicturesScript, QWebEngineScript::MainWorld,
                             [this](const QVariant& fetched) {
            if (!done_)
                return;
            std::vector<std::string> pictures;
            for (const QJsonValue& picture :
                 QJsonDocument::fromJson(fetched.toString().toUtf8()).array()) {
                const QUrl url(picture.toString());
                // blob: and data: addresses are dropped; the fragment is removed as the guard
                // does, so the same picture matches and is not added twice.
                if (url.scheme() == "http" || url.scheme() == "https")
                    pictures.push_back(
                        url.toString(QUrl::RemoveFragment | QUrl::FullyEncoded).toStdString());
            }
            AddPictures(pictures);
            std::exchange(done_, nullptr)(result_);
        });
    });
}
