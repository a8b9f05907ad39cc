// The picture grid with a large run: 20,000 pictures reported as a run reports them, then
// filtered and sorted. A 10 ms heartbeat on the window's thread prints its longest pause.
#include "ThumbnailWatch.h"
#include "app/PictureModel.h"
#include "app/PictureView.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

// The first argument overrides this count; an argument of zero or one that is not a number becomes
// 1 through std::max below.
constexpr int kDefaultPictures = 20000;
// Only this many JPEGs are encoded. File i gets the bytes of picture i % 64, so the run writes
// many files but encodes few.
constexpr int kDistinctPictures = 64;
constexpr int kHeartbeatMs = 10;
// Reports handed over per turn of the event loop, as the hand-over's slices carry them.
constexpr int kReportsPerTurn = 40;
// Time served after each step, so work the step defers still falls inside its measured pause.
constexpr int kSettleMs = 400;

// Draws a pattern that depends on the seed, so the distinct pictures differ in bytes as well as in
// size, then encodes it at JPEG quality 80.
QByteArray JpegOf(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x + seed * 17) % 256, (y * 3) % 256, (x ^ y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// The longest gap between two beats of a timer on the window's thread while it lives.
class THeartbeat {
public:
    THeartbeat()
    {
        timer_.setInterval(kHeartbeatMs);
        // Each timeout takes the time since the previous beat and restarts the clock. A thread
        // busy for 200 ms delays the beat and records about 200.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, sinceBeat_.restart());
        });
    }
    void Start()
    {
        longest_ = 0;
        sinceBeat_.start();
        timer_.start();
    }
    qint64 Stop()
    {
        // The gap since the last beat counts too, so a block just before Stop is not lost.
        longest_ = std::max(longest_, sinceBeat_.elapsed());
        timer_.stop();
        return longest_;
    }

private:
    QTimer timer_;
    QElapsedTimer sinceBeat_;
    qint64 longest_ = 0;
};

// Each processEvents call runs for at most 5 ms, so the loop returns soon after ms have passed
// while timers and queued work keep running.
void Serve(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int pictures = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultPictures;

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    // The pictures go to a trash of the benchmark's own at the end, never the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    std::vector<QByteArray> distinct;
    for (int i = 0; i < kDistinctPictures; ++i)
        distinct.push_back(JpegOf(80 + (i * 37) % 1200, 60 + (i * 53) % 900, i));
    std::vector<TPictureReport> reports(static_cast<size_t>(pictures));
    for (int i = 0; i < pictures; ++i) {
        // Names are zero-padded to five digits, e.g. p00042.jpg, so name order matches page order.
        const QString name = QStringLiteral("p%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(distinct[static_cast<size_t>(i % kDistinctPictures)]);
        TPictureReport& report = reports[static_cast<size_t>(i)];
        report.Address = "http://pictures.example.test/" + name.toStdString();
        report.Path = QFile::encodeName(file.fileName()).toStdString();
        // Every fiftieth report (i = 0, 50, 100, ...) is a failure with a 404 reason: 400 of
        // 20,000.
        report.Saved = i % 50 != 0;
        if (!report.Saved)
            report.Reason = "HTTP/1.1 404 Not Found";
    }

    TPictureView view;
    // The grid and its pictures, reached by name as the window's tests reach them.
    auto* grid = view.findChild<QListView*>(QStringLiteral("pictureGrid"));
    // The casts rely on the grid showing a sort-and-filter proxy whose source is the picture
    // model.
    auto* shown = static_cast<QSortFilterProxyModel*>(grid->model());
    auto* model = static_cast<TPictureModel*>(shown->sourceModel());
    view.resize(1200, 800);
    view.show();
    // Lets the window show and lay out before the clock starts.
    QApplication::processEvents();

    // The page lists them in order; they end in another.
    std::vector<size_t> ending(reports.size());
    for (size_t i = 0; i < ending.size(); ++i)
        ending[i] = i;
    // Fixed seed 7 gives the same finishing order on every run.
    std::shuffle(ending.begin(), ending.end(), std::mt19937(7));
    const TThumbnailWatch watch(*model);
    THeartbeat heartbeat;
    QElapsedTimer clock;
    clock.start();
    heartbeat.Start();
    size_t listed = 0;
    size_t ended = 0;
    // Each turn lists up to 40 more addresses and finishes up to 40 reports, the finished count
    // never passing the listed count, then serves the window once. 20,000 pictures take 500 turns.
    while (ended < reports.size()) {
        for (int i = 0; i < kReportsPerTurn && listed < reports.size(); ++i)
            view.Listed(reports[listed++].Address);
        for (int i = 0; i < kReportsPerTurn && ended < listed; ++i)
            view.Add(reports[ending[ended++]]);
        QCoreApplication::processEvents();
    }
    const qint64 reported = clock.elapsed();
    // Waits up to ten minutes for every thumbnail; done is false when some never showed.
    const bool done = watch.ServeUntilShown(pictures, 600000);
    const qint64 decoded = clock.elapsed();
    const qint64 runPause = heartbeat.Stop();
    std::printf("%d pictures: reported in %lld ms, every thumbnail after %lld ms%s\n", pictures,
                static_cast<long long>(reported), static_cast<long long>(decoded),
                done ? "" : " (not all)");
    std::printf("  while the run goes on: longest pause of the window's thread %lld ms\n",
                static_cast<long long>(runPause));

    auto* width = view.findChild<QSpinBox*>(QStringLiteral("minPictureWidth"));
    auto* height = view.findChild<QSpinBox*>(QStringLiteral("minPictureHeight"));
    auto* type = view.findChild<QComboBox*>(QStringLiteral("pictureType"));
    auto* text = view.findChild<QLineEdit*>(QStringLiteral("pictureSearch"));
    auto* order = view.findChild<QComboBox*>(QStringLiteral("pictureOrder"));
    // The steps run in order on one shared state. The png filter comes after both size limits, and
    // later steps undo the earlier filters before sorting and selecting.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"smallest width 400", [&] { width->setValue(400); }},
        {"smallest height 300", [&] { height->setValue(300); }},
        {"type png (none left)", [&] { type->setCurrentIndex(type->findText("png")); }},
        {"every type", [&] { type->setCurrentIndex(0); }},
        {"text \"p1\"", [&] { text->setText(QStringLiteral("p1")); }},
        {"no text", [&] { text->clear(); }},
        {"no size limits", [&] { width->setValue(0); height->setValue(0); }},
        {"sort by size", [&] { order->setCurrentIndex(1); }},
        {"sort by bytes", [&] { order->setCurrentIndex(2); }},
        {"sort by name", [&] { order->setCurrentIndex(3); }},
        {"page order", [&] { order->setCurrentIndex(0); }},
        {"choose all (Ctrl+A)", [&] { grid->selectAll(); }},
    };
    std::printf("  %-24s %10s %14s %8s\n", "filter or sort", "step ms", "longest pause", "shown");
    qint64 worst = runPause;
    // Step time covers only the synchronous call, while the pause also covers the settle time
    // after it.
    for (const auto& [what, step] : steps) {
        heartbeat.Start();
        QElapsedTimer took;
        took.start();
        step();
        const qint64 stepMs = took.elapsed();
        Serve(kSettleMs);
        const qint64 pause = heartbeat.Stop();
        worst = std::max(worst, pause);
        std::printf("  %-24s %10lld %14lld %8d\n", what, static_cast<long long>(stepMs),
                    static_cast<long long>(pause), shown->rowCount());
    }
    // Keeps one picture: every other file of the run goes to the trash.
    grid->clearSelection();
    // Only the first shown row stays chosen, so KeepChosen sends every other file to the trash.
    grid->selectionModel()->select(shown->index(0, 0),
                                          QItemSelectionModel::Select);
    heartbeat.Start();
    QElapsedTimer trashing;
    trashing.start();
    view.KeepChosen();
    // The buttons that move files wait while a batch moves.
    auto* remove = view.findChild<QPushButton*>(QStringLiteral("deleteSelected"));
    // The delete button is enabled again once the batch move has ended; this wait has no time
    // limit.
    while (!remove->isEnabled())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 trashMs = trashing.elapsed();
    Serve(kSettleMs);
    const qint64 trashPause = heartbeat.Stop();
    worst = std::max(worst, trashPause);
    std::printf("keep one, the others to the trash: %lld ms, longest pause %lld ms, %d left\n",
                static_cast<long long>(trashMs), static_cast<long long>(trashPause),
                static_cast<int>(QDir(folder.path()).entryList(QDir::Files).size()));
    std::printf("longest pause of the window's thread: %lld ms\n", static_cast<long long>(worst));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux, so this prints mebibytes.
    std::printf("peak memory: %ld MiB\n", usage.ru_maxrss / 1024);
    // Fails the run when not every thumbnail showed.
    return done ? 0 : 1;
}
