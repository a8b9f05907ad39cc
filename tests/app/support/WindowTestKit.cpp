/*
 * Helpers shared by window tests. They find the picture grid and its two models, serve the event
 * loop until a condition holds, and end a window the way the program does. They also count the
 * process's own threads through /proc, close message boxes and pick context-menu entries as those
 * pop up, and count pixels. Message boxes and menus run modal loops that block their caller, so
 * TBoxCloser and ChooseFromContextMenu act from 5 ms timers that keep firing inside those loops.
 */
#include "WindowTestKit.h"

#include "app/MainWindow.h"
#include "app/PictureFilter.h"
#include "app/PictureModel.h"
#include "app/PictureView.h"
#include "engine/download/Network.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <string>

bool ServeUntil(const std::function<bool()>& done, int limitMs)
{
    return QTest::qWaitFor(done, limitMs);
}

QListView* PictureGrid(const TPictureView& view)
{
    return view.findChild<QListView*>(QStringLiteral("pictureGrid"));
}

TPictureFilter* ShownPictures(const TPictureView& view)
{
    // The grid's model is the filter and the filter's source is the full picture model; both
    // static casts rely on the view being built that way.
    return static_cast<TPictureFilter*>(PictureGrid(view)->model());
}

TPictureModel* AllPictures(const TPictureView& view)
{
    return static_cast<TPictureModel*>(ShownPictures(view)->sourceModel());
}

bool ServeUntilRunsEnded(TMainWindow& window, int limitMs)
{
    const auto* start = window.findChild<QPushButton*>(QStringLiteral("btnDownload"));
    // Runs count as ended once the download button is enabled again and the engine's Ui side
    // reports idle.
    return ServeUntil([&] { return start->isEnabled() && window.Engine().Ui.Idle(); }, limitMs);
}

void EndAsTheProgramDoes(std::unique_ptr<TMainWindow>& window,
                         std::unique_ptr<TNetwork>& network)
{
    if (window)
        window->close();
    network.reset();
    window.reset();
}

namespace {

std::string ThreadName(const std::string& task)
{
    // comm holds the thread's name; an entry that cannot be read gives an empty name.
    std::ifstream comm("/proc/self/task/" + task + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

int OwnThreadCount()
{
    // The main thread's task id equals the process id, so its name is the one the other threads
    // are matched against. Threads with any other name are not counted.
    const std::string own = ThreadName(std::to_string(getpid()));
    DIR* tasks = opendir("/proc/self/task");
    int count = 0;
    // Skips the "." and ".." entries; when /proc/self/task cannot be opened the count is 0.
    while (const dirent* entry = tasks ? readdir(tasks) : nullptr)
        if (entry->d_name[0] != '.' && ThreadName(entry->d_name) == own)
            ++count;
    if (tasks)
        closedir(tasks);
    return count;
}

TBoxCloser::TBoxCloser()
{
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        // Each tick looks for a visible modal message box, records its title, text, icon and
        // buttons, then presses Ok if there is one and rejects the box otherwise.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        seen_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    });
    timer_.start();
}

TUrlOpenRecorder::TUrlOpenRecorder(const QString& scheme) : scheme_(scheme)
{
    QDesktopServices::setUrlHandler(scheme_, this, "Open");
}

TUrlOpenRecorder::~TUrlOpenRecorder()
{
    QDesktopServices::unsetUrlHandler(scheme_);
}

TMenuChoice ChooseFromContextMenu(QWidget* target, const QPoint& at, const QString& item)
{
    TMenuChoice choice;
    QTimer watcher;
    watcher.setInterval(5);
    // Runs inside the menu's own event loop, which sendEvent below blocks in; the timer stops as
    // soon as a menu is seen, so it acts once.
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible())
            return;
        watcher.stop();
        QAction* wanted = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // Every item's text except separators is recorded, so a test can check the menu's
            // contents even when nothing is chosen.
            choice.items << action->text();
            if (action->text() == item && action->isEnabled())
                wanted = action;
        }
        // When the item is missing or disabled, the menu is closed and chosen stays false.
        if (wanted == nullptr) {
            menu->close();
            return;
        }
        menu->setActiveAction(wanted);
        QTest::keyClick(menu, Qt::Key_Return);
        choice.chosen = true;
    });
    watcher.start();
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &request);
    return choice;
}

int CountPixels(const QImage& image, const QColor& colour)
{
    // Converted to RGB32 so that pixel values compare with colour.rgb() whatever the source
    // format.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            count += pixels.pixel(x, y) == colour.rgb() ? 1 : 0;
    return count;
}

// Lets test assertions print a QString as quoted text in their failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
