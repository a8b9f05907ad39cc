#pragma once

#include <QIcon>

// Pictures drawn in code, each with its own image for the disabled state.
QIcon StartPicture();
QIcon StopPicture();
QIcon ClosePicture();
QIcon ProgramIcon();

constexpr int kButtonPictureSize = 18;
