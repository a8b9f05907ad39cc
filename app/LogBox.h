#pragma once

#include <QPlainTextEdit>
#include <QString>

class QContextMenuEvent;
class QMouseEvent;

// The log box. The final line of a run carries the run's folder: a click on it opens the
// folder, and the box's menu opens the folder of the latest run.
class TLogBox : public QPlainTextEdit {
public:
    explicit TLogBox(QWidget* parent = nullptr);

    // The last line as the final line of a run that saved into folder.
    void MarkRunEnd(const QString& folder);
    const QString& LatestRunFolder() const { return latestRunFolder_; }

    static QString OpenFolderText();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The folder of the run whose final line lies at the point; empty elsewhere.
    QString RunFolderAt(const QPoint& at) const;
    static void OpenFolder(const QString& folder);

    QString latestRunFolder_;
    QString pressedFolder_;
};
