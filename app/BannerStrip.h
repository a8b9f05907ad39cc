#pragma once

#include "engine/Settings.h"

class QWidget;

constexpr int kBannerStripHeight = 113;

// The strip across the top of the window. A build with the web banner gives the banner's
// view, which starts loading by itself; a build without it gives nullptr and the strip
// stays empty.
QWidget* CreateBannerStrip(QWidget* parent, const TSettings& settings);
