// The picture grid alone, fed as the engine feeds it.
#include "ThumbnailWatch.h"
#include "WindowTestKit.h"
#include "app/PictureModel.h"
#include "app/PictureView.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray JpegOf(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A large run: 2,000 pictures of 1600 × 1200 reported faster than they decode. The window's
// thread must go on answering while the thumbnails come: the longest pause between two ticks
// of a 10 ms timer is printed, and held to a generous bound.
TEST(PictureView, TwoThousandPicturesKeepTheWindowAnswering)
{
    constexpr int kPictures = 2000;
    constexpr int kFailedEvery = 50;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray picture = JpegOf({1600, 1200});
    TPictureView view;
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    std::vector<TPictureReport> reports(kPictures);
    for (int i = 0; i < kPictures; ++i) {
        const QString path = folder.filePath(QStringLiteral("p%1.jpg").arg(i));
        TPictureReport& report = reports[i];
        report.Address = "http://127.0.0.1/p" + std::to_string(i) + ".jpg";
        report.Path = QFile::encodeName(path).toStdString();
        report.Saved = i % kFailedEvery != 0;
        if (!report.Saved) {
            report.Reason = "HTTP/1.1 404 Not Found";
            continue;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(picture);
    }

    QElapsedTimer sinceTick;
    qint64 longestPause = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, sinceTick.restart());
    });
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start();
    const TThumbnailWatch watch(*AllPictures(view));
    for (const TPictureReport& report : reports) {
        view.Add(report);
        // Reports come one event at a time, as they do from the engine.
        QCoreApplication::processEvents();
    }
    const qint64 reported = clock.elapsed();
    EXPECT_TRUE(watch.ServeUntilShown(kPictures, 120000));
    ticker.stop();
    std::printf("%d pictures: reported in %lld ms, thumbnails after %lld ms, longest pause of "
                "the window's thread %lld ms\n",
                kPictures, static_cast<long long>(reported),
                static_cast<long long>(clock.elapsed()), static_cast<long long>(longestPause));

    EXPECT_EQ(AllPictures(view)->rowCount(), kPictures);
    EXPECT_EQ(ShownPictures(view)->rowCount(), kPictures);
    const QModelIndex failed = AllPictures(view)->index(0);
    EXPECT_EQ(failed.data(TPictureModel::ReasonRole).toString(),
              QStringLiteral("HTTP/1.1 404 Not Found"));
    EXPECT_EQ(AllPictures(view)->index(1).data(TPictureModel::LongerSideRole).toInt(), 1600);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("pictureCount"))->text(),
              QStringLiteral("显示 2000 / 共 2000 张"));
    // Generous: a window that decoded on its own thread would stall for many seconds.
    EXPECT_LT(longestPause, 1000);
}

}  // namespace
