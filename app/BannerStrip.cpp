#include "app/BannerStrip.h"

#include "app/Banner.h"

#include <QWebEngineView>

QWidget* CreateBannerStrip(QWidget* parent, const TSettings& settings)
{
    // The parent owns the banner, its view and its timer.
    QWebEngineView* view = (new TBanner(parent, settings))->View();
    // A blank strip says nothing: it opens once a banner page has loaded, and closes again
    // when a later load fails.
    view->setFixedHeight(0);
    QObject::connect(view, &QWebEngineView::loadFinished, view, [view](bool loaded) {
        view->setFixedHeight(loaded ? kBannerStripHeight : 0);
    });
    return view;
}
