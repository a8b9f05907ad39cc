/*
 * Extends the plain text log so that a line can carry a run's folder as block user data. Hovering
 * such a line shows a hand cursor, a left click on it opens the folder, and the context menu adds
 * an entry for the latest run's folder. MarkRunEnd tags whatever block is last, so it must follow
 * the run's final appended line. A press remembers the folder under the pointer; the release opens
 * it only when no text got selected and the pointer is still on that same line.
 */
#include "app/LogBox.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextBlockUserData>
#include <QUrl>

#include <memory>

namespace {

// Lives with its line: emptying the log forgets the folder.
class TRunEndMark : public QTextBlockUserData {
public:
    explicit TRunEndMark(QString folder) : folder_(std::move(folder)) {}
    const QString& Folder() const { return folder_; }

private:
    QString folder_;
};

}  // namespace

TLogBox::TLogBox(QWidget* parent) : QPlainTextEdit(parent)
{
    // Without tracking, the viewport sends move events only while a button is held, and the hand
    // cursor would not show on plain hover.
    viewport()->setMouseTracking(true);
}

QString TLogBox::OpenFolderText()
{
    return QStringLiteral("打开保存目录");
}

void TLogBox::MarkRunEnd(const QString& folder)
{
    // The block takes ownership of the mark and deletes it when the block goes or gets new data.
    document()->lastBlock().setUserData(new TRunEndMark(folder));
    latestRunFolder_ = folder;
}

QString TLogBox::RunFolderAt(const QPoint& at) const
{
    const QTextBlock block = cursorForPosition(at).block();
    // A point below the last line still finds the last line; it must lie on the line itself.
    if (!block.isValid() || !blockBoundingGeometry(block).translated(contentOffset())
                                 .contains(at))
        return QString();
    const auto* mark = dynamic_cast<const TRunEndMark*>(block.userData());
    return mark ? mark->Folder() : QString();
}

void TLogBox::OpenFolder(const QString& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void TLogBox::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is created for each opening and deleted when this method returns.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    menu->addSeparator();
    QAction* open = menu->addAction(OpenFolderText());
    // Stays disabled until a run has ended.
    open->setEnabled(!latestRunFolder_.isEmpty());
    if (menu->exec(event->globalPos()) == open)
        OpenFolder(latestRunFolder_);
}

void TLogBox::mouseMoveEvent(QMouseEvent* event)
{
    const bool onRunEnd = !RunFolderAt(event->position().toPoint()).isEmpty();
    viewport()->setCursor(onRunEnd ? Qt::PointingHandCursor : Qt::IBeamCursor);
    QPlainTextEdit::mouseMoveEvent(event);
}

void TLogBox::mousePressEvent(QMouseEvent* event)
{
    pressedFolder_ = event->button() == Qt::LeftButton
                         ? RunFolderAt(event->position().toPoint()) : QString();
    QPlainTextEdit::mousePressEvent(event);
}

void TLogBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class handles the release first, so a drag's selection is already in place when it
    // is checked below.
    QPlainTextEdit::mouseReleaseEvent(event);
    // A click, not a drag that selects text, on the same final line it pressed.
    const QString folder = pressedFolder_;
    pressedFolder_.clear();
    if (event->button() == Qt::LeftButton && !folder.isEmpty() && !textCursor().hasSelection()
        && RunFolderAt(event->position().toPoint()) == folder)
        OpenFolder(folder);
}
