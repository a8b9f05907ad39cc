/*
 * Fills TSettings from the build's compile-time values, leaving every other field at its declared
 * default, and looks up the render helper.
 */
#include "engine/Settings.h"

#include "BuildSettings.h"
#include "engine/page/RenderedPage.h"

TSettings TSettings::FromBuild()
{
    TSettings settings;
    settings.MakerSite = IMGARNER_MAKER_SITE;
    settings.MakerShop = IMGARNER_MAKER_SHOP;
    settings.MakerContact = IMGARNER_MAKER_CONTACT;
    settings.ItemHost = IMGARNER_ITEM_HOST;
    settings.MallHost = IMGARNER_MALL_HOST;
    settings.DescPrefix = IMGARNER_DESC_PREFIX;
    settings.DescShortPrefix = IMGARNER_DESC_SHORT_PREFIX;
    settings.MaxPictureBytes = IMGARNER_MAX_PICTURE_BYTES;
    settings.UserAgent = IMGARNER_USER_AGENT;
    settings.Render.Helper = FindRenderHelper();
    return settings;
}

std::string TSettings::MakerContactFirstItem() const
{
    // The line is cut at its first space. With no space, find gives npos and the whole line is
    // returned; a leading space gives an empty result.
    return MakerContact.substr(0, MakerContact.find(' '));
}
