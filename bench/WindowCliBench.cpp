// The same page of N pictures from the same local site, collected by the real window (under
// Qt's offscreen platform, driven through its controls) and by imgarner-cli, in turns; prints
// each one's wall time and the window's time over the command line's.
#include "ChildRun.h"
#include "PictureSet.h"
#include "PictureSite.h"

#include "app/MainWindow.h"
#include "app/WebEngineEnvironment.h"
#include "engine/Settings.h"
#include "engine/download/Network.h"
#include "platform/OpenFileLimit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultPictures = 2000;
constexpr int kDefaultLatencyMs = 20;
constexpr int kDefaultRepeat = 3;
constexpr int kLimitSeconds = 600;
constexpr int kBoxCheckMs = 5;

struct TOptions {
    std::string cli = "build/cli/imgarner-cli";
    int pictures = kDefaultPictures;
    int latencyMs = kDefaultLatencyMs;
    int repeat = kDefaultRepeat;
};

bool ReadOptions(int argc, char** argv, TOptions& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--cli")
            options.cli = value;
        else if (name == "--pictures")
            options.pictures = std::atoi(value.c_str());
        else if (name == "--latency-ms")
            options.latencyMs = std::atoi(value.c_str());
        else if (name == "--repeat")
            options.repeat = std::atoi(value.c_str());
        else
            return false;
    }
    return argc % 2 == 1 && options.pictures > 0 && options.repeat > 0;
}

// The pictures saved, the run's list file aside.
long PicturesIn(const fs::path& folder)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return 0;
    return std::count_if(fs::directory_iterator(folder), fs::directory_iterator(),
                         [](const fs::directory_entry& entry) {
                             return entry.is_regular_file() && entry.path().extension() == ".jpg";
                         });
}

// Clicks start and serves the window's events until its completion notice has enabled the
// start button again; the notice's box is closed as it shows. Seconds from the click.
double RunInWindow(TMainWindow& window, const std::string& url, const fs::path& folder)
{
    auto* address = window.findChild<QLineEdit*>(QStringLiteral("edturl"));
    auto* saveTo = window.findChild<QLineEdit*>(QStringLiteral("edtSavePath"));
    auto* start = window.findChild<QPushButton*>(QStringLiteral("btnDownload"));
    if (!address || !saveTo || !start)
        return -1;
    address->setText(QString::fromStdString(url));
    saveTo->setText(QString::fromStdString(folder.string()));
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
        if (start->isEnabled() || clock.elapsed() > kLimitSeconds * 1000)
            loop.quit();
    });
    check.start(kBoxCheckMs);
    clock.start();
    start->click();
    loop.exec();
    return clock.elapsed() / 1000.0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    TOptions options;
    if (!ReadOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: WindowCliBench [--cli build/cli/imgarner-cli] [--pictures 2000] "
                     "[--latency-ms 20] [--repeat 3]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    curl_global_init(CURL_GLOBAL_ALL);
    RaiseOpenFileLimit();
    PrepareWebEngineEnvironment();
    // The window's stored settings go to a test place, not to the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);

    TPictureSet pictures;
    TPictureSite site(pictures, options.pictures, std::chrono::milliseconds(options.latencyMs));
    const std::string pagePath = TPictureSet::PagePath(options.pictures);
    site.AddPage(pagePath, TPictureSet::PageText(options.pictures));
    site.Start();
    const std::string url = site.Url(pagePath);

    QTemporaryDir work;
    TSettings settings = TSettings::FromBuild();
    // The start-up notice and the banner ask the local site, never an outside one.
    settings.MakerSite = site.Url("");
    // The page is read as the command line reads it by default, without running its script.
    settings.Render.Helper.clear();
    // As in main: the network joins its threads before the window goes.
    auto network = std::make_unique<TNetwork>();
    auto window = std::make_unique<TMainWindow>(settings, *network);
    window->show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    std::vector<double> windowSeconds;
    std::vector<double> cliSeconds;
    long windowFiles = 0;
    long cliFiles = 0;
    for (int round = 0; round < options.repeat; ++round) {
        const fs::path cliFolder = fs::path(work.path().toStdString()) / "cli";
        fs::create_directories(cliFolder);
        const TChildCost cost =
            RunChild({options.cli, url, (cliFolder / "pictures").string()}, cliFolder.string(),
                     (cliFolder / "output.log").string(), std::chrono::seconds(kLimitSeconds));
        cliSeconds.push_back(cost.started ? cost.wallSeconds : -1);
        cliFiles = PicturesIn(cliFolder / "pictures");
        fs::remove_all(cliFolder);

        const fs::path windowFolder = fs::path(work.path().toStdString()) / "window";
        windowSeconds.push_back(RunInWindow(*window, url, windowFolder));
        windowFiles = PicturesIn(windowFolder);
        fs::remove_all(windowFolder);
    }
    window->close();
    double load = 0;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = 0;
        std::fclose(file);
    }
    std::printf("Page of %d pictures, %d ms added to every answer; middle of %d runs, load "
                "average %.2f\n",
                options.pictures, options.latencyMs, options.repeat, load);
    std::printf("%-14s %8s %8s  %s\n", "front end", "wall s", "pictures", "each run");
    auto row = [](const char* name, const std::vector<double>& seconds, long files) {
        std::string each;
        for (double s : seconds)
            each += (each.empty() ? "" : " ") + std::to_string(s).substr(0, 5);
        std::printf("%-14s %8.2f %8ld  %s\n", name, Median(seconds), files, each.c_str());
    };
    row("imgarner-cli", cliSeconds, cliFiles);
    row("window", windowSeconds, windowFiles);
    std::printf("window / command line: %.2f (goal <= 1.10)\n",
                Median(windowSeconds) / Median(cliSeconds));
    network.reset();
    window.reset();
    return windowFiles == options.pictures && cliFiles == options.pictures ? 0 : 1;
}
