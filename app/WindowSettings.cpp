/*
 * Reads and writes the window's lasting choices through a QSettings store named by organisation
 * and program, opened afresh for each call. Folder values come back with a trailing slash, and a
 * run's stamped folder is remembered as the base it was stamped under.
 */
#include "app/WindowSettings.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace {

QSettings Stored()
{
    return QSettings(QStringLiteral("Imgarner"), QStringLiteral("imgarner"));
}

// "/home/u/Pictures" becomes "/home/u/Pictures/"; a folder that already ends in a slash is left as
// it is.
QString WithSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

}  // namespace

QString TWindowSettings::DefaultFolder()
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath();
    return WithSlash(pictures) + QStringLiteral("Imgarner/");
}

QString TWindowSettings::ProposedFolder() const
{
    const QString last = Stored().value(QLatin1String(kLastFolderKey)).toString();
    // A stored value of only spaces counts as unset; any other value is kept untrimmed.
    return last.trimmed().isEmpty() ? DefaultFolder() : WithSlash(last);
}

void TWindowSettings::RememberFolder(const QString& runFolder, const QString& base)
{
    // A stamped folder is used once; next time a new one is stamped below the same base.
    static const QRegularExpression stamp(QStringLiteral("^\\d{14}/?$"));
    // Base "/p/" with a run folder of "/p/" followed by fourteen digits and a slash stores "/p/";
    // any other run folder is stored whole.
    const bool stamped = !base.isEmpty() && runFolder.startsWith(base)
                         && stamp.match(runFolder.mid(base.size())).hasMatch();
    Stored().setValue(QLatin1String(kLastFolderKey), stamped ? base : runFolder);
}

bool TWindowSettings::RunsPageScript() const
{
    // A missing key reads as on.
    return Stored().value(QLatin1String(kRunScriptKey), true).toBool();
}

void TWindowSettings::SetRunsPageScript(bool on)
{
    Stored().setValue(QLatin1String(kRunScriptKey), on);
}

bool TWindowSettings::SavesOriginals() const
{
    return Stored().value(QLatin1String(kFullSizeKey), true).toBool();
}

void TWindowSettings::SetSavesOriginals(bool on)
{
    Stored().setValue(QLatin1String(kFullSizeKey), on);
}

bool TWindowSettings::AsksMakerSite() const
{
    return Stored().value(QLatin1String(kAskMakerKey), true).toBool();
}
