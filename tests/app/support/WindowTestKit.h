#pragma once

#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Serves the event loop until done() holds; false when the limit passed first.
bool ServeUntil(const std::function<bool()>& done, int limitMs = 20000);

class QListView;
class TMainWindow;
class TNetwork;
class TPictureView;

class TPictureFilter;
class TPictureModel;

// The grid of tiles of a picture view, found as the user's tools find it: by its name.
QListView* PictureGrid(const TPictureView& view);
// What the grid holds: the pictures it shows, in their order, and every picture of the run.
TPictureFilter* ShownPictures(const TPictureView& view);
TPictureModel* AllPictures(const TPictureView& view);

// Serves the event loop until the window has no run going (its start button is back) and
// has run all its tasks posted to it.
bool ServeUntilRunsEnded(TMainWindow& window, int limitMs = 20000);
// Closes the window, then destroys the network (joining every thread the window started),
// then the window: the order the program ends in.
void EndAsTheProgramDoes(std::unique_ptr<TMainWindow>& window,
                         std::unique_ptr<TNetwork>& network);

// Threads that carry the process's own name: those the program starts itself. Qt's and the
// web engine's name theirs.
int OwnThreadCount();

// A modal box as the user saw it.
struct TSeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Watches for modal message boxes while it lives, records each and presses its OK.
class TBoxCloser {
public:
    TBoxCloser();

    const std::vector<TSeenBox>& Seen() const { return seen_; }

private:
    QTimer timer_;
    std::vector<TSeenBox> seen_;
};

// Stands in for the desktop while it lives: records every address of its scheme that the
// program asks the desktop to open.
class TUrlOpenRecorder : public QObject {
    Q_OBJECT

public:
    explicit TUrlOpenRecorder(const QString& scheme);
    ~TUrlOpenRecorder() override;

    const QList<QUrl>& Opened() const { return opened_; }

public slots:
    void Open(const QUrl& url) { opened_ << url; }

private:
    QString scheme_;
    QList<QUrl> opened_;
};

// A context menu as the user saw it: its item texts, and whether the wanted one was chosen.
struct TMenuChoice {
    QStringList items;
    bool chosen = false;
};

// Opens the context menu of target at the point and chooses the item of that text when the
// menu has it enabled; otherwise closes the menu.
TMenuChoice ChooseFromContextMenu(QWidget* target, const QPoint& at, const QString& item);

// How many of the drawn pixels have exactly this colour.
int CountPixels(const QImage& image, const QColor& colour);

// Readable QString values in test failure messages.
void PrintTo(const QString& text, std::ostream* out);
