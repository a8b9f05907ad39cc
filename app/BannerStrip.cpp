#include "app/BannerStrip.h"

#include "app/Banner.h"

#include <QWebEngineView>

QWidget* CreateBannerStrip(QWidget* parent, const TSettings& settings)
{
    // The parent owns the banner, its view and its timer.
    return (new TBanner(parent, settings))->View();
}
