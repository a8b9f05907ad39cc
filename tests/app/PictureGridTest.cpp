// The tiles of the picture grid, its filters and its orders, fed with real picture files as
// the engine reports them.
#include "PictureFeed.h"
#include "ThumbnailWatch.h"
#include "WindowTestKit.h"
#include "app/PictureFilter.h"
#include "app/PictureModel.h"
#include "app/PictureTileDelegate.h"
#include "app/PictureView.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder for the feed's files and a shown 900 × 700 view. The
// helpers read rows through AllPictures, in the order reports were added, and through
// ShownPictures, whose rows are the filtered and ordered ones and which maps source indexes with
// mapFromSource.
class PictureGridTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp stops the test before its body runs, so no test writes
        // pictures without a folder.
        ASSERT_TRUE(temp_.isValid());
        feed_.folder = temp_.path();
        view_.resize(900, 700);
        view_.show();
        // Waits for the window to be exposed, so that later grabs of the grid's viewport hold
        // drawn tiles.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }

    // Adds the reports and waits for their tiles and thumbnails.
    void Show(const std::vector<TPictureReport>& reports)
    {
        // The watch is made before any report goes in.
        const TThumbnailWatch watch(*AllPictures(view_));
        // rows counts the rows already present, so Show can be called again on a filled grid: with
        // 3 rows and 4 reports, it waits until 7 are shown.
        const int rows = AllPictures(view_)->rowCount() + static_cast<int>(reports.size());
        for (const TPictureReport& report : reports)
            view_.Add(report);
        // A fatal failure inside a void helper only leaves the helper; the calling test goes on.
        ASSERT_TRUE(watch.ServeUntilShown(rows));
    }

    // The names the grid shows, top left to bottom right.
    QStringList ShownNames() const
    {
        QStringList names;
        // Reads the proxy, so names come in the chosen filter and order, not in the order they
        // were added.
        for (int row = 0; row < ShownPictures(view_)->rowCount(); ++row)
            names << ShownPictures(view_)->index(row, 0).data(TPictureModel::NameRole).toString();
        return names;
    }

    QString CountText() const
    {
        // Expects a label named pictureCount among the view's children.
        return view_.findChild<QLabel*>(QStringLiteral("pictureCount"))->text();
    }

    template <typename TControl>
    TControl* Find(const char* name)
    {
        // Returns null when no child of that type carries that object name.
        return view_.findChild<TControl*>(QString::fromLatin1(name));
    }

    // Chooses the item of the combo box that shows this text.
    void Choose(const char* box, const QString& text)
    {
        auto* combo = Find<QComboBox>(box);
        // findText gives -1 when no item shows the text; the assertion then reports the text and
        // returns before any index is set.
        const int at = combo->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        // The tests read the grid right after this call, so the new type or order takes effect
        // during it.
        combo->setCurrentIndex(at);
    }

    // Members are destroyed in reverse order, so the view and the feed go before the folder
    // holding their files.
    QTemporaryDir temp_;
    TPictureFeed feed_;
    TPictureView view_;
};

TEST_F(PictureGridTest, TilesNameEachPictureWithItsSizeAndBytesOrWhyItFailed)
{
    // Write returns the bytes it wrote; their size is what the tile must report.
    const QByteArray wide = feed_.Write(QStringLiteral("wide.png"), {640, 200});
    const QByteArray photo = feed_.Write(QStringLiteral("photo.jpg"), {300, 450});
    // kept.png is never reported; it is only the file that the skipped report points to.
    feed_.Write(QStringLiteral("kept.png"), {50, 50});
    // The engine's facts, when it read them, are what the tile tells.
    TPictureReport withFacts = feed_.Saved(QStringLiteral("photo.jpg"));
    withFacts.Facts.Bytes = photo.size();
    withFacts.Facts.Format = "jpg";
    withFacts.Facts.Width = 300;
    withFacts.Facts.Height = 450;
    // Rows follow this order: saved, saved with the engine's facts, failed, skipped.
    Show({feed_.Saved(QStringLiteral("wide.png")), withFacts,
          feed_.Failed(QStringLiteral("gone.webp"), "HTTP/1.1 404 Not Found"),
          feed_.Skipped(QStringLiteral("again.png"), "与 kept.png 相同",
                        QStringLiteral("kept.png"))});

    struct TCase {
        const char* name;
        QString facts;
        QString format;
        int width;
        qint64 bytes;
    };
    // One decimal in the C locale's traditional units, as the tile's facts text is expected to
    // read.
    const auto kb = [](qint64 bytes) {
        return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    };
    // Failed and skipped rows know no size: width 0 and bytes -1. Their format still comes from
    // the extension, as "gone.webp" gives "webp".
    const TCase cases[] = {
        {"wide.png", QStringLiteral("640 × 200 · ") + kb(wide.size()), "png", 640, wide.size()},
        {"photo.jpg", QStringLiteral("300 × 450 · ") + kb(photo.size()), "jpg", 300,
         photo.size()},
        {"gone.webp", QStringLiteral("失败：HTTP/1.1 404 Not Found"), "webp", 0, -1},
        {"again.png", QStringLiteral("已跳过：与 kept.png 相同"), "png", 0, -1},
    };
    ASSERT_EQ(AllPictures(view_)->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const TCase& expected = cases[row];
        SCOPED_TRACE(expected.name);
        const QModelIndex at = AllPictures(view_)->index(row);
        EXPECT_EQ(at.data(TPictureModel::NameRole).toString(), QString(expected.name));
        EXPECT_EQ(at.data(TPictureModel::FactsRole).toString(), expected.facts);
        EXPECT_EQ(at.data(TPictureModel::FormatRole).toString(), expected.format);
        EXPECT_EQ(at.data(TPictureModel::WidthRole).toInt(), expected.width);
        EXPECT_EQ(at.data(TPictureModel::BytesRole).toLongLong(), expected.bytes);
        EXPECT_TRUE(at.data(Qt::ToolTipRole).toString().contains(expected.facts));
        // Assistive technology reads the same as the eye.
        EXPECT_EQ(at.data(Qt::AccessibleTextRole).toString(),
                  QString(expected.name) + QStringLiteral("，") + expected.facts);
    }
    // A failed tile is drawn with its reason in red below the name.
    PictureGrid(view_)->setCurrentIndex(QModelIndex());
    // Source row 2 is gone.webp; it is mapped through the proxy to find where it is drawn.
    const QModelIndex gone = ShownPictures(view_)->mapFromSource(AllPictures(view_)->index(2));
    // The current index was cleared first, so no selection colour covers the grabbed tile.
    const QImage tile = PictureGrid(view_)->viewport()->grab(PictureGrid(view_)->visualRect(gone)).toImage();
    // More than 10 pixels of exactly this red count as the reason drawn in red.
    EXPECT_GT(CountPixels(tile, QColor(200, 0, 0)), 10);
}

TEST_F(PictureGridTest, APictureSavedLargerThanThePageShowedIsMarkedWithBothAddresses)
{
    feed_.Write(QStringLiteral("big.png"), {800, 600});
    feed_.Write(QStringLiteral("plain.png"), {80, 60});
    // This page address differs from the saved one, so big.png must be marked as enlarged.
    const std::string shown = "http://pictures.example.test/img/big_200x200.png";
    const TThumbnailWatch watch(*AllPictures(view_));
    view_.Add(feed_.Saved(QStringLiteral("big.png")), shown);
    // The same address as saved is no enlargement.
    view_.Add(feed_.Saved(QStringLiteral("plain.png")), TPictureFeed::Address("plain.png"));
    // Two rows: big.png, then plain.png.
    ASSERT_TRUE(watch.ServeUntilShown(2));
    const QModelIndex big = AllPictures(view_)->index(0);
    const QModelIndex plain = AllPictures(view_)->index(1);
    EXPECT_TRUE(big.data(TPictureModel::EnlargedRole).toBool());
    EXPECT_FALSE(plain.data(TPictureModel::EnlargedRole).toBool());
    const QString tip = big.data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("页面上的地址：") + QString::fromStdString(shown)));
    EXPECT_TRUE(tip.contains(QStringLiteral("保存的原图：")
                             + QString::fromStdString(TPictureFeed::Address("big.png"))));
    // The search finds it by the address the page showed as well.
    Find<QLineEdit>("pictureSearch")->setText(QStringLiteral("200x200"));
    // "200x200" appears only in the page address of big.png, so the search matches that address
    // too.
    EXPECT_EQ(ShownNames(), QStringList({QStringLiteral("big.png")}));
    // The mark is drawn in its own colour on the tile's corner, only there.
    Find<QLineEdit>("pictureSearch")->clear();
    PictureGrid(view_)->setCurrentIndex(QModelIndex());
    // Counts the pixels of the mark's blue inside one tile's rectangle.
    const auto markPixels = [this](const QModelIndex& source) {
        const QModelIndex at = ShownPictures(view_)->mapFromSource(source);
        return CountPixels(
            PictureGrid(view_)->viewport()->grab(PictureGrid(view_)->visualRect(at)).toImage(),
            QColor(0, 120, 215));
    };
    EXPECT_GT(markPixels(big), 20);
    // plain.png has no mark, so not one pixel of that blue may appear on its tile.
    EXPECT_EQ(markPixels(plain), 0);
}

TEST_F(PictureGridTest, EachFilterAndTheCountLeaveWhatTheyShould)
{
    feed_.Write(QStringLiteral("banner.jpg"), {900, 120});
    feed_.Write(QStringLiteral("tall.png"), {100, 700});
    feed_.Write(QStringLiteral("square.gif"), {400, 400});
    feed_.Write(QStringLiteral("pixel.png"), {1, 1});
    // Formats without a reader in Qt are measured by the engine's header reader.
    feed_.WriteWebpHeader(QStringLiteral("Photo.webp"), {500, 300});
    feed_.WriteText(QStringLiteral("logo.svg"),
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>");
    Show({feed_.Saved(QStringLiteral("banner.jpg")), feed_.Saved(QStringLiteral("tall.png")),
          feed_.Saved(QStringLiteral("square.gif")), feed_.Saved(QStringLiteral("pixel.png")),
          feed_.SavedAsRead(QStringLiteral("Photo.webp")),
          feed_.Failed(QStringLiteral("gone.tiff"), "HTTP/1.1 404 Not Found"),
          feed_.SavedAsRead(QStringLiteral("logo.svg"))});
    // Row 4 is Photo.webp; its width of 500 comes from the header reader, checked before any
    // filter relies on it.
    ASSERT_EQ(AllPictures(view_)->index(4).data(TPictureModel::WidthRole).toInt(), 500);
    // Reads as shown over total.
    EXPECT_EQ(CountText(), QStringLiteral("显示 7 / 共 7 张"));

    struct TCase {
        const char* what;
        int width;
        int height;
        const char* type;
        const char* text;
        QStringList shown;
    };
    // Failed pictures have no size and pass the size boxes.
    const TCase cases[] = {
        {"nothing", 0, 0, "全部类型", "", {"banner.jpg", "tall.png", "square.gif", "pixel.png",
                                          "Photo.webp", "gone.tiff", "logo.svg"}},
        {"width", 300, 0, "全部类型", "", {"banner.jpg", "square.gif", "Photo.webp",
                                          "gone.tiff", "logo.svg"}},
        {"height", 0, 300, "全部类型", "", {"tall.png", "square.gif", "Photo.webp",
                                           "gone.tiff", "logo.svg"}},
        {"both", 300, 300, "全部类型", "", {"square.gif", "Photo.webp", "gone.tiff",
                                           "logo.svg"}},
        {"png", 0, 0, "png", "", {"tall.png", "pixel.png"}},
        {"jpg", 0, 0, "jpg", "", {"banner.jpg"}},
        {"webp", 0, 0, "webp", "", {"Photo.webp"}},
        {"others", 0, 0, "其他", "", {"gone.tiff"}},
        {"name in any case", 0, 0, "全部类型", "photo", {"Photo.webp"}},
        {"address", 0, 0, "全部类型", "example.test/img/ta", {"tall.png"}},
        {"all at once", 2, 2, "png", "a", {"tall.png"}},
        {"svg", 0, 0, "svg", "", {"logo.svg"}},
        {"none left", 0, 0, "gif", "zzz", {}},
    };
    // The cases run in turn on one view; each sets all four controls, so no filter of an earlier
    // case stays in force.
    for (const TCase& filter : cases) {
        SCOPED_TRACE(filter.what);
        // With a minimum width of 300, banner (900), square (400) and Photo (500) stay; tall (100)
        // and pixel (1) go.
        Find<QSpinBox>("minPictureWidth")->setValue(filter.width);
        Find<QSpinBox>("minPictureHeight")->setValue(filter.height);
        Choose("pictureType", QString::fromUtf8(filter.type));
        Find<QLineEdit>("pictureSearch")->setText(QString::fromUtf8(filter.text));
        EXPECT_EQ(ShownNames(), filter.shown);
        // The shown number follows each filter while the total stays 7.
        EXPECT_EQ(CountText(), QStringLiteral("显示 %1 / 共 7 张").arg(filter.shown.size()));
    }
}

TEST_F(PictureGridTest, OrdersArePageOrderBySizeByBytesAndByName)
{
    // Ended in another order than the page listed them.
    feed_.Write(QStringLiteral("b.png"), {200, 200});
    // C.png is the smallest by pixels.
    feed_.Write(QStringLiteral("C.png"), {50, 40}, Qt::white);
    feed_.Write(QStringLiteral("a.jpg"), {300, 100});
    const QString page[] = {QStringLiteral("C.png"), QStringLiteral("a.jpg"),
                            QStringLiteral("b.png")};
    // The page order is given before any picture ends, and it differs from the order they are
    // reported in.
    for (const QString& name : page)
        view_.Listed(TPictureFeed::Address(name));
    // b.png is overwritten with this 120 × 120 noise, whose file size against a.jpg is not known
    // beforehand.
    QImage noisy(120, 120, QImage::Format_RGB32);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            noisy.setPixel(x, y, qRgb((x * 37) % 256, (y * 91) % 256, (x * y) % 256));
    noisy.save(feed_.PathOf(QStringLiteral("b.png")));
    // Reported as b, a, C, yet shown in page order C, a, b.
    Show({feed_.Saved(QStringLiteral("b.png")), feed_.Saved(QStringLiteral("a.jpg")),
          feed_.Saved(QStringLiteral("C.png"))});
    EXPECT_EQ(ShownNames(), QStringList({"C.png", "a.jpg", "b.png"}));

    const qint64 bytesA = QFileInfo(feed_.PathOf(QStringLiteral("a.jpg"))).size();
    const qint64 bytesB = QFileInfo(feed_.PathOf(QStringLiteral("b.png"))).size();
    // The by-bytes order is taken from the real file sizes; C.png is expected last either way.
    const QStringList byBytes = bytesA > bytesB ? QStringList({"a.jpg", "b.png", "C.png"})
                                                : QStringList({"b.png", "a.jpg", "C.png"});
    struct TCase {
        const char* order;
        QStringList shown;
    };
    // By size: a (300 × 100), b (120 × 120), C (50 × 40). By name, C.png comes after b.png, so the
    // name order ignores case.
    const TCase cases[] = {
        {"尺寸从大到小", {"a.jpg", "b.png", "C.png"}},
        {"文件从大到小", byBytes},
        {"名称", {"a.jpg", "b.png", "C.png"}},
        {"页面顺序", {"C.png", "a.jpg", "b.png"}},
    };
    // The last case leaves page order chosen for the rest of the test.
    for (const TCase& order : cases) {
        SCOPED_TRACE(order.order);
        Choose("pictureOrder", QString::fromUtf8(order.order));
        EXPECT_EQ(ShownNames(), order.shown);
    }
    // A picture that ends before its start reached the window still takes its page place.
    const TThumbnailWatch watch(*AllPictures(view_));
    // early.png and late.png add two rows.
    const int rows = AllPictures(view_)->rowCount() + 2;
    // early.png ends before it is listed, late.png after; both still land after the three listed
    // before them.
    view_.Add(feed_.Failed(QStringLiteral("early.png"), "HTTP/1.1 500"));
    view_.Listed(TPictureFeed::Address("early.png"));
    view_.Listed(TPictureFeed::Address("late.png"));
    view_.Add(feed_.Failed(QStringLiteral("late.png"), "HTTP/1.1 500"));
    ASSERT_TRUE(watch.ServeUntilShown(rows));
    EXPECT_EQ(ShownNames(), QStringList({"C.png", "a.jpg", "b.png", "early.png", "late.png"}));
}

TEST_F(PictureGridTest, OnlyTheNewestThumbnailsAreKeptAndADroppedOneComesBackWhenDrawn)
{
    // 200 more pictures than the model keeps thumbnails for.
    const int pictures = static_cast<int>(TPictureModel::kKeptThumbnails) + 200;
    // Each picture is a copy of these bytes, so every thumbnail is dark green.
    const QByteArray bytes = feed_.Write(QStringLiteral("first.png"), {40, 30}, Qt::darkGreen);
    std::vector<TPictureReport> reports;
    for (int i = 0; i < pictures; ++i) {
        // Four zero-padded digits, as p0000, p0001, so the names sort in the order they were
        // written.
        const QString name = QStringLiteral("p%1.png").arg(i, 4, 10, QLatin1Char('0'));
        QFile file(feed_.PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        reports.push_back(feed_.Saved(name));
    }
    // Out of sight while they come: no tile asks for its thumbnail again.
    view_.hide();
    // The view is hidden at this point, so only the reports themselves make thumbnails.
    Show(reports);
    // Counts the rows whose thumbnail is currently held.
    const auto withThumbnail = [this] {
        int count = 0;
        for (int row = 0; row < AllPictures(view_)->rowCount(); ++row)
            count += !AllPictures(view_)->Item(row).thumbnail.isNull();
        return count;
    };
    EXPECT_LE(withThumbnail(), static_cast<int>(TPictureModel::kKeptThumbnails));
    // Row 0 came first, so its thumbnail is among those dropped.
    ASSERT_TRUE(AllPictures(view_)->Item(0).thumbnail.isNull());
    EXPECT_EQ(AllPictures(view_)->Item(0).width, 40);  // its facts stay

    // Drawn again, the first tile asks for its thumbnail again and shows it.
    view_.show();
    // Once the view is shown again, events are served until row 0 holds a thumbnail again.
    ASSERT_TRUE(ServeUntil([this] { return !AllPictures(view_)->Item(0).thumbnail.isNull(); }));
    // The centre of the 40 × 30 picture must have the written colour.
    EXPECT_EQ(AllPictures(view_)->Item(0).thumbnail.pixelColor(20, 15), QColor(Qt::darkGreen));
    // Bringing one back still keeps no more than the limit.
    EXPECT_LE(withThumbnail(), static_cast<int>(TPictureModel::kKeptThumbnails));
}

}  // namespace
