#pragma once

#include <QString>

// The program's title from an executable's file name: the part before the first ".",
// every letter after the first in lower case.
QString ProgramTitleOf(const QString& fileName);
// The title of the running executable.
QString ProgramTitle();

// Modal box centred on the screen, without icon, with one OK button.
void ShowPlainMessage(const QString& text);
// The general error box: error icon, OK button, the text with a "." behind it.
void ShowErrorBox(const QString& text);
