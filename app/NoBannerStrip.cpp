/*
 * Gives the main window no banner: CreateBannerStrip always returns null.
 */
#include "app/BannerStrip.h"

QWidget* CreateBannerStrip(QWidget*, const TSettings&)
{
    return nullptr;
}
