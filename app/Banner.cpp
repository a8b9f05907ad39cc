#include "app/Banner.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// A document may lack a body or a styled root element; each write stands on its own.
constexpr const char* kHideScrollBarsScript =
    "if (document.body) document.body.scroll = \"no\";\n"
    "if (document.documentElement && document.documentElement.style)\n"
    "  document.documentElement.style.overflow = \"hidden\";\n";

}  // namespace

TBanner::TBanner(QWidget* parent, const TSettings& settings)
    : QObject(parent),
      wbGG(new QWebEngineView(parent)),
      tmrGG(new QTimer(this)),
      bannerAddress_(QString::fromStdString(settings.MakerSite + kBannerPath)),
      intervalMs_(settings.Timings.BannerIntervalMs)
{
    wbGG->setObjectName(QStringLiteral("wbGG"));
    // A page that cannot be loaded leaves the strip blank, and the strip shows no icon.
    QWebEngineSettings* browsing = wbGG->settings();
    browsing->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    browsing->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    PlaceAtTop(parent ? parent->width() : 0);
    connect(wbGG, &QWebEngineView::loadFinished, this, [this](bool) { wbGGDocumentComplete(); });

    tmrGG->setObjectName(QStringLiteral("tmrGG"));
    connect(tmrGG, &QTimer::timeout, this, [this] { tmrGGTimer(); });
    tmrGG->start(settings.Timings.BannerFirstMs);

    qApp->installEventFilter(this);
}

TBanner::~TBanner()
{
    qApp->removeEventFilter(this);
}

void TBanner::PlaceAtTop(int clientWidth)
{
    wbGG->setGeometry(0, 0, clientWidth, kBannerHeight);
}

void TBanner::tmrGGTimer()
{
    // Writing the same interval again would restart the count and shift the rhythm.
    if (tmrGG->interval() != intervalMs_)
        tmrGG->setInterval(intervalMs_);
    wbGG->load(QUrl(bannerAddress_));
}

void TBanner::wbGGDocumentComplete()
{
    wbGG->page()->runJavaScript(QString::fromLatin1(kHideScrollBarsScript));
}

bool TBanner::ApplicationEvents1Message(QObject* watched, QEvent* event) const
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:  // the web view opens its menu on this press too
    case QEvent::MouseButtonRelease:
        return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton &&
               IsInsideView(watched);
    case QEvent::ContextMenu:
        return IsInsideView(watched);
    default:
        return false;
    }
}

bool TBanner::eventFilter(QObject* watched, QEvent* event)
{
    return ApplicationEvents1Message(watched, event);
}

bool TBanner::IsInsideView(QObject* watched) const
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The view is not inside itself; its own events pass.
    return widget != wbGG && wbGG->isAncestorOf(widget);
}
