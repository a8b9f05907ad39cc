#pragma once

#include "app/BannerStrip.h"
#include "engine/Settings.h"

#include <QObject>
#include <QString>

class QEvent;
class QTimer;
class QWebEngineView;
class QWidget;

// The advertisement strip across the top of the window: a web view that loads the maker's
// banner page about a second after creation and again at every interval, with its scroll
// bars switched off and no context menu.
class TBanner : public QObject {
    Q_OBJECT

public:
    static constexpr int kBannerHeight = kBannerStripHeight;
    static constexpr const char* kBannerPath = "/gg/zorvane_gg.html";

    // The view becomes a child of parent, which also owns this object; the timer starts at
    // once and the filter watches every event of the application.
    TBanner(QWidget* parent, const TSettings& settings);
    ~TBanner() override;

    QWebEngineView* View() const { return view_; }

    // Full client width along the top edge.
    void PlaceAtTop(int clientWidth);

    void LoadOnTick();
    void HideScrollBars();
    // True when the event must be dropped before it reaches watched.
    bool DropsEvent(QObject* watched, QEvent* event) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsInsideView(QObject* watched) const;

    QWebEngineView* view_;
    QTimer* timer_;
    const QString bannerAddress_;
    const int intervalMs_;
};
