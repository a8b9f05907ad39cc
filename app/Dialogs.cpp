/*
 * Builds the program title from the executable's file name and shows modal message boxes under
 * that title.
 */
#include "app/Dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& text)
{
    // No parent: the box is centred on the screen, not on the window.
    QMessageBox box(icon, ProgramTitle(), text, QMessageBox::Ok);
    box.exec();
}

}  // namespace

QString ProgramTitleOf(const QString& fileName)
{
    const QString base = fileName.section(QLatin1Char('.'), 0, 0);
    // Example: "IMGARNER.EXE" gives base "IMGARNER", then "I" + "mgarner" = "Imgarner". A name
    // without a dot is used whole; an empty name gives an empty title.
    return base.left(1) + base.mid(1).toLower();
}

QString ProgramTitle()
{
    return ProgramTitleOf(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

void ShowPlainMessage(const QString& text)
{
    ShowBox(QMessageBox::NoIcon, text);
}

void ShowErrorBox(const QString& text)
{
    ShowBox(QMessageBox::Critical, text + QLatin1Char('.'));
}
