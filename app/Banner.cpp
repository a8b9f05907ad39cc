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
      view_(new QWebEngineView(parent)),
      timer_(new QTimer(this)),
      bannerAddress_(QString::fromStdString(settings.MakerSite + kBannerPath)),
      intervalMs_(settings.Timings.BannerIntervalMs)
{
    view_->setObjectName(QStringLiteral("wbGG"));
    // A page that cannot be loaded leaves the strip blank, and the strip shows no icon.
    QWebEngineSettings* browsing = view_->settings();
    browsing->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    browsing->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    PlaceAtTop(parent ? parent->width() : 0);
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool) { HideScrollBars(); });

    timer_->setObjectName(QStringLiteral("tmrGG"));
    connect(timer_, &QTimer::timeout, this, [this] { LoadOnTick(); });
    timer_->start(settings.Timings.BannerFirstMs);

    qApp->installEventFilter(this);
}

TBanner::~TBanner()
{
    qApp->removeEventFilter(this);
}

void TBanner::PlaceAtTop(int clientWidth)
{
    view_->setGeometry(0, 0, clientWidth, kBannerHeight);
}

void TBanner::LoadOnTick()
{
    // Writing the same interval again would restart the count and shift the rhythm.
    if (timer_->interval() != intervalMs_)
        timer_->setInterval(intervalMs_);
    view_->load(QUrl(bannerAddress_));
}

void TBanner::HideScrollBars()
{
    view_->page()->runJavaScript(QString::fromLatin1(kHideScrollBarsScript));
}

bool TBanner::DropsEvent(QObject* watched, QEvent* event) const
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
    return DropsEvent(watched, event);
}

bool TBanner::IsInsideView(QObject* watched) const
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The view is not inside itself; its own events pass.
    return widget != view_ && view_->isAncestorOf(widget);
}
