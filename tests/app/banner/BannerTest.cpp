#include "app/Banner.h"

#include "TestHttpServer.h"
#include "TestRun.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtCore/qtestsupport_core.h>

#include <set>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Upper bound in milliseconds on every wait for a load or a script result; a passing test returns
// well before it.
constexpr int kLoadLimitMs = 30000;
// The path the banner asks the maker site for; the scripted servers here answer only this target.
const std::string kBannerTarget = "/gg/zorvane_gg.html";
// A page far larger than the strip, so scroll bars would appear unless the banner suppresses them.
// Its only text is "banner", which tests read back to tell that it was shown.
const std::string kTallPage =
    "<html><body style=\"margin:0;background:#fc0\">"
    "<div style=\"width:3000px;height:3000px\">banner</div></body></html>";

// The banner's reload timer, found by its name.
QTimer* BannerTimer(const TBanner& banner)
{
    return banner.findChild<QTimer*>(QStringLiteral("tmrGG"));
}

// A window like the main one with the banner across its top and a log box below.
struct TBannerWindow {
    explicit TBannerWindow(const std::string& makerSite)
    {
        // Only the maker site is replaced in the fast settings, so each window aims its banner at
        // its own server.
        TSettings settings = FastTestSettings();
        settings.MakerSite = makerSite;
        window.resize(572, 300);
        banner = new TBanner(&window, settings);
        log = new QPlainTextEdit(&window);
        // The log box starts at y 120, below the 113-pixel strip, so events aimed at it never land
        // inside the view.
        log->setGeometry(0, 120, 572, 180);
        window.show();
    }

    QWebEngineView* View() const { return banner->View(); }

    // Runs one tick and waits until the view has finished loading.
    bool TickAndLoad()
    {
        // The spy is made before the tick so that a load finishing at once is still counted.
        QSignalSpy finished(View(), &QWebEngineView::loadFinished);
        banner->LoadOnTick();
        // A failed load also emits loadFinished, so this returns true for error responses too;
        // false only when nothing finished within the limit.
        return finished.wait(kLoadLimitMs);
    }

    QWidget window;
    TBanner* banner;
    QPlainTextEdit* log;
};

// Evaluates script in the shown top document.
std::optional<QVariant> Evaluate(QWebEngineView* view, const QString& script)
{
    // The result lives behind a shared pointer so that a callback arriving after the wait gave up
    // writes into live storage rather than into this returned frame.
    auto result = std::make_shared<std::optional<QVariant>>();
    view->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    // nullopt means the script gave no answer before the limit.
    if (!QTest::qWaitFor([&] { return result->has_value(); }, kLoadLimitMs))
        return std::nullopt;
    return *result;
}

// An address on 127.0.0.1 where nothing listens: a server's port, after it has closed.
std::string ClosedOrigin()
{
    return TTestHttpServer(std::map<std::string, TScriptedResponse>{}).Origin();
}

// The colours drawn over the view's whole area.
std::set<QRgb> DrawnColours(QWidget* view)
{
    // grab renders the widget as painted; a single colour across the image means the view shows
    // nothing but a flat background.
    const QImage image = view->grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours;
}

// Records which mouse button and menu events reach the widget it watches.
class TEventSpy : public QObject {
public:
    explicit TEventSpy(QWidget* watched) { watched->installEventFilter(this); }
    std::vector<QEvent::Type> seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::ContextMenu)
            seen.push_back(type);
        // Returning false lets every event continue to the widget, so the spy only observes.
        return false;
    }
};

// Builds a mouse event at (10,10) in both local and window coordinates, with the given button also
// as the only button held. It is returned as a plain QEvent so tables can mix it with menu events.
std::unique_ptr<QEvent> MouseEvent(QEvent::Type type, Qt::MouseButton button)
{
    const QPointF at(10, 10);
    return std::make_unique<QMouseEvent>(type, at, at, button, button, Qt::NoModifier);
}

TEST(Banner, StartsEmptyWithTheFirstTickArmed)
{
    // Only the state left by construction is read, before the one-second first tick can fire, so
    // this address is never loaded.
    TBannerWindow w("http://127.0.0.1:9");
    auto* view = w.window.findChild<QWebEngineView*>("wbGG");
    auto* timer = w.window.findChild<QTimer*>("tmrGG");
    ASSERT_EQ(view, w.View());
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(view->url().isEmpty());
    EXPECT_EQ(view->geometry(), QRect(0, 0, 572, 113));
    EXPECT_TRUE(timer->isActive());
    // The first tick comes one second after creation; the next test shows the interval then slows
    // to 180000 ms, three minutes.
    EXPECT_EQ(timer->interval(), 1000);
}

TEST(Banner, FirstTickLoadsTheBannerPageAndSlowsTheTimer)
{
    TTestHttpServer server({{kBannerTarget, TScriptedResponse::Ok(kTallPage)}});
    TBannerWindow w(server.Origin());
    // Left to its own timer, the banner loads its page about a second after creation.
    QSignalSpy finished(w.View(), &QWebEngineView::loadFinished);
    // No tick is called by hand here: this load comes from the banner's own one-second timer.
    ASSERT_TRUE(finished.wait(kLoadLimitMs));

    EXPECT_EQ(w.View()->url().toString().toStdString(), server.Url(kBannerTarget));
    EXPECT_EQ(server.CountRequests(kBannerTarget), 1);
    EXPECT_TRUE(BannerTimer(*w.banner)->isActive());
    EXPECT_EQ(BannerTimer(*w.banner)->interval(), 180000);

    // A manual tick after the slowdown loads again and keeps the 180000 ms interval, so only the
    // first tick changes it.
    ASSERT_TRUE(w.TickAndLoad());
    EXPECT_EQ(server.CountRequests(kBannerTarget), 2);
    EXPECT_EQ(BannerTimer(*w.banner)->interval(), 180000);
}

TEST(Banner, FailedLoadIsRetriedAtTheNextTick)
{
    std::atomic<int> served{0};
    TTestHttpServer server([&served](const TRecordedRequest& request) {
        if (request.target != kBannerTarget)
            return TScriptedResponse::NotFound();
        // The first request gets 503 and every later one gets the page, so the second tick must
        // show the page text.
        return ++served == 1 ? TScriptedResponse::Status(503, "Service Unavailable")
                             : TScriptedResponse::Ok(kTallPage);
    });
    TBannerWindow w(server.Origin());
    ASSERT_TRUE(w.TickAndLoad());
    ASSERT_TRUE(w.TickAndLoad());
    // Two requests in all: the failure causes no extra request before the next tick.
    EXPECT_EQ(server.CountRequests(kBannerTarget), 2);
    EXPECT_EQ(Evaluate(w.View(), "document.body.textContent"), QVariant("banner"));
}

TEST(Banner, PageThatCannotBeLoadedLeavesTheStripBlank)
{
    std::atomic<int> served{0};
    // Serves the page once and fails afterwards, so a banner already shown must be cleared, not
    // left in place.
    TTestHttpServer failingLater([&served](const TRecordedRequest& request) {
        if (request.target != kBannerTarget)
            return TScriptedResponse::NotFound();
        return ++served == 1 ? TScriptedResponse::Ok(kTallPage)
                             : TScriptedResponse::Status(503, "Service Unavailable");
    });
    TTestHttpServer failing({{kBannerTarget, TScriptedResponse::Status(503, "Unavailable")}});
    struct TCase {
        const char* name;
        std::string makerSite;
    };
    const std::vector<TCase> cases = {
        {"maker site unreachable", ClosedOrigin()},
        {"error status without a page", failing.Origin()},
        {"error status after the banner was shown", failingLater.Origin()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBannerWindow w(c.makerSite);
        // Two ticks give the failing-later server its good first load and its failing second one;
        // the other origins fail both times.
        ASSERT_TRUE(w.TickAndLoad());
        ASSERT_TRUE(w.TickAndLoad());
        // Empty text means neither an error page nor the earlier banner remains in the view.
        EXPECT_EQ(Evaluate(w.View(), "document.documentElement.innerText"), QVariant(""));
        // The blank page may be painted after loadFinished, so the single-colour check is polled
        // rather than made once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return DrawnColours(w.View()).size() == 1; },
                                    kLoadLimitMs))
            << DrawnColours(w.View()).size() << " colours drawn";
    }
}

TEST(Banner, NeverAsksTheMakerSiteForAnIcon)
{
    TTestHttpServer server({{kBannerTarget, TScriptedResponse::Ok(kTallPage)}});
    TBannerWindow w(server.Origin());
    ASSERT_TRUE(w.TickAndLoad());
    ASSERT_TRUE(w.TickAndLoad());
    EXPECT_EQ(server.CountRequests(kBannerTarget), 2);
    // An icon is asked for shortly after a load ends: give it a second to arrive. A fast
    // machine passes no sooner, but a pass here never depends on the machine's speed.
    EXPECT_FALSE(
        QTest::qWaitFor([&] { return server.CountRequests("/favicon.ico") > 0; }, 1000));
}

TEST(Banner, TickDuringALoadStartsANewNavigation)
{
    std::atomic<int> served{0};
    TTestHttpServer server([&served](const TRecordedRequest& request) {
        if (request.target != kBannerTarget)
            return TScriptedResponse::NotFound();
        TScriptedResponse page = TScriptedResponse::Ok(kTallPage);
        // Only the first request stalls, sending no bytes for ten minutes; later requests are
        // answered at once.
        if (++served == 1) {
            // The first load never gets an answer while the test runs.
            page.stallAfterBytes = 0;
            page.stallMs = 600000;
        }
        return page;
    });
    TBannerWindow w(server.Origin());
    w.banner->LoadOnTick();
    // Waits until the stalled request has reached the server, so the next tick surely falls while
    // a load is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.CountRequests(kBannerTarget) == 1; },
                                kLoadLimitMs));
    // The second tick replaces the hanging navigation: its page loads and shows even though the
    // first request never got an answer.
    ASSERT_TRUE(w.TickAndLoad());
    EXPECT_EQ(server.CountRequests(kBannerTarget), 2);
    EXPECT_EQ(Evaluate(w.View(), "document.body.textContent"), QVariant("banner"));
}

TEST(Banner, SwitchesOffTheScrollBarsOfEveryLoadedDocument)
{
    struct TCase {
        const char* name;
        TScriptedResponse page;
        std::string found;  // body scroll, root overflow (set, computed), scroll bar width
    };
    // The SVG document has no body element, so scroll bars must be turned off on the root element,
    // and the body's scroll attribute reads as null.
    const std::vector<TCase> cases = {
        {"page taller and wider than the strip", TScriptedResponse::Ok(kTallPage),
         R"(["no","hidden","hidden",0])"},
        {"document without a body",
         TScriptedResponse::Ok("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3000\""
                               " height=\"3000\"><rect width=\"3000\" height=\"3000\"/></svg>",
                               "image/svg+xml"),
         R"([null,"hidden","hidden",0])"},
    };
    // Reads the body's scroll attribute, the root's inline and computed overflow, and the width
    // taken by a vertical scroll bar, which is 0 when none is drawn.
    const QString probe = QStringLiteral(
        "JSON.stringify([document.body ? document.body.scroll : null,"
        " document.documentElement.style.overflow,"
        " getComputedStyle(document.documentElement).overflow,"
        " window.innerWidth - document.documentElement.clientWidth])");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestHttpServer server({{kBannerTarget, c.page}});
        TBannerWindow w(server.Origin());
        ASSERT_TRUE(w.TickAndLoad());
        const auto found = Evaluate(w.View(), probe);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->toString().toStdString(), c.found);
    }
}

TEST(Banner, DropsRightClicksAndMenusAimedInsideTheView)
{
    TTestHttpServer server({{kBannerTarget, TScriptedResponse::Ok(kTallPage)}});
    TBannerWindow w(server.Origin());
    ASSERT_TRUE(w.TickAndLoad());
    // The view's focus proxy, asserted below to be a descendant of the view, stands for a widget
    // inside it.
    QWidget* inside = w.View()->focusProxy();
    ASSERT_NE(inside, nullptr);
    ASSERT_TRUE(w.View()->isAncestorOf(inside));

    struct TTarget {
        const char* name;
        QWidget* widget;
        bool insideView;
    };
    // Only the first target lies inside the view; the QWebEngineView widget itself counts as
    // outside, so its events are never dropped.
    const std::vector<TTarget> targets = {
        {"widget inside the view", inside, true},
        {"the view itself", w.View(), false},
        {"log box", w.log->viewport(), false},
        {"window", &w.window, false},
    };
    struct TEventCase {
        const char* name;
        std::function<std::unique_ptr<QEvent>()> make;
        bool droppedInsideView;
    };
    const auto mouse = [](QEvent::Type type, Qt::MouseButton button) {
        return [type, button] { return MouseEvent(type, button); };
    };
    const auto menu = [](QContextMenuEvent::Reason reason) {
        return [reason] {
            return std::make_unique<QContextMenuEvent>(reason, QPoint(10, 10), QPoint(10, 10));
        };
    };
    // Right-button events and both kinds of menu request are dropped inside the view; left, middle
    // and move events pass everywhere.
    const std::vector<TEventCase> events = {
        {"right press", mouse(QEvent::MouseButtonPress, Qt::RightButton), true},
        {"right release", mouse(QEvent::MouseButtonRelease, Qt::RightButton), true},
        {"right double click", mouse(QEvent::MouseButtonDblClick, Qt::RightButton), true},
        {"menu by mouse", menu(QContextMenuEvent::Mouse), true},
        {"menu by keyboard", menu(QContextMenuEvent::Keyboard), true},
        {"left press", mouse(QEvent::MouseButtonPress, Qt::LeftButton), false},
        {"left release", mouse(QEvent::MouseButtonRelease, Qt::LeftButton), false},
        {"left double click", mouse(QEvent::MouseButtonDblClick, Qt::LeftButton), false},
        {"middle press", mouse(QEvent::MouseButtonPress, Qt::MiddleButton), false},
        {"mouse move", mouse(QEvent::MouseMove, Qt::NoButton), false},
    };
    for (const TTarget& target : targets) {
        for (const TEventCase& e : events) {
            SCOPED_TRACE(std::string(target.name) + ", " + e.name);
            const auto event = e.make();
            // An event is expected to be dropped only when the target is inside the view and the
            // event kind is a dropped one. For example, a right press on the log box passes.
            EXPECT_EQ(w.banner->DropsEvent(target.widget, event.get()),
                      target.insideView && e.droppedInsideView);
        }
    }
}

TEST(Banner, ApplicationFilterKeepsTheMenusOutsideTheBanner)
{
    TTestHttpServer server({{kBannerTarget, TScriptedResponse::Ok(kTallPage)}});
    TBannerWindow w(server.Origin());
    ASSERT_TRUE(w.TickAndLoad());
    QWidget* inside = w.View()->focusProxy();
    ASSERT_NE(inside, nullptr);

    struct TCase {
        const char* name;
        QWidget* target;
        bool reached;
    };
    const std::vector<TCase> cases = {
        {"inside the banner", inside, false},
        {"log box", w.log->viewport(), true},
    };
    const std::vector<QEvent::Type> sent = {
        QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::ContextMenu};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TEventSpy spy(c.target);
        const auto press = MouseEvent(QEvent::MouseButtonPress, Qt::RightButton);
        const auto release = MouseEvent(QEvent::MouseButtonRelease, Qt::RightButton);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
        QApplication::sendEvent(c.target, press.get());
        QApplication::sendEvent(c.target, release.get());
        QApplication::sendEvent(c.target, &menu);

        EXPECT_EQ(spy.seen, c.reached ? sent : std::vector<QEvent::Type>{});
        QWidget* popup = QApplication::activePopupWidget();
        // A menu opening on the log box shows the events reached real handling. It is closed so
        // that it does not catch the next case's events.
        EXPECT_EQ(popup != nullptr, c.reached) << "a menu opens where the click arrives";
        if (popup)
            popup->close();
    }
}

}  // namespace
