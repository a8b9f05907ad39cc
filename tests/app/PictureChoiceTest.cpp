// Choosing pictures in the grid and acting on them: selection by mouse and keys, the trash,
// the clipboard, a drag's data and the large view.
#include "PictureFeed.h"
#include "ThumbnailWatch.h"
#include "WindowTestKit.h"
#include "app/PictureFilter.h"
#include "app/PictureLargeView.h"
#include "app/PictureModel.h"
#include "app/PictureView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

const QStringList kSaved = {"a.png", "b.png", "c.jpg", "d.png"};

class PictureChoiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        // A trash of the test's own: the desktop's data folder points into the test's folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(temp_.filePath(QStringLiteral("data"))));
        // The run's folder sits inside the temporary folder, so the folder, its files and the
        // trash under data are all removed with temp_ when the fixture is destroyed.
        ASSERT_TRUE(QDir().mkpath(temp_.filePath(QStringLiteral("run"))));
        feed_.folder = temp_.filePath(QStringLiteral("run"));
        // The watch is set up over the full model before any row is added, and is asked later to
        // serve until six pictures are shown.
        const TThumbnailWatch watch(*AllPictures(view_));
        // The sides grow by 200 each picture and heights are side * 3 / 4, so a.png is 200 × 150,
        // b.png 400 × 300, c.jpg 600 × 450 and d.png 800 × 600; later tests check these sizes.
        int side = 200;
        for (const QString& name : kSaved) {
            feed_.Write(name, {side, side * 3 / 4});
            view_.Add(feed_.Saved(name));
            side += 200;
        }
        // The run's record, and a file under the name a failed picture was meant for.
        feed_.WriteText(QStringLiteral("piclist.txt"), "http://pictures.example.test/a.png=a\n");
        // gone.png exists on disk even though its picture failed; the delete tests expect this
        // file to stay, since it is not the failed picture's own.
        feed_.WriteText(QStringLiteral("gone.png"), "an older file of the same name");
        view_.Add(feed_.Failed(QStringLiteral("gone.png"), "HTTP/1.1 404 Not Found"));
        // The skipped picture points at a.png, and no again.png file is ever written; rows 4 and 5
        // are therefore pictures with no saved file.
        view_.Add(feed_.Skipped(QStringLiteral("again.png"), "与 a.png 相同",
                                QStringLiteral("a.png")));
        view_.resize(900, 700);
        view_.show();
        view_.activateWindow();
        // The window must be active before keys and clicks are sent, or focus and key events may
        // not reach the grid.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view_));
        ASSERT_TRUE(watch.ServeUntilShown(6));
        // Six rows: the four saved pictures at rows 0 to 3, then gone.png at row 4 and again.png
        // at row 5.
        ASSERT_EQ(ShownPictures(view_)->rowCount(), 6);
    }

    // XDG_DATA_HOME was pointed into this test's folder in SetUp; unsetting it keeps that path
    // from leaking into later tests.
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    QListView* Grid() { return PictureGrid(view_); }
    // The row is taken in the grid's own model, which is the filtered one, so with a search set,
    // row numbers count only the shown tiles.
    QPoint TileCentre(int row)
    {
        return Grid()->visualRect(Grid()->model()->index(row, 0)).center();
    }
    void Click(int row, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, keys, TileCentre(row));
    }
    QPushButton* Button(const char* name)
    {
        return view_.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // One batch moves to the trash at a time: the buttons that move files wait for it, with
    // the tiles still chosen.
    bool NoBatchMoving() { return Button("deleteSelected")->isEnabled(); }

    // The names of the chosen pictures.
    QStringList Chosen()
    {
        QStringList names;
        // ChosenRows gives rows of the full model, not of the filtered grid, so names stay right
        // while a search hides tiles; the list keeps ChosenRows' order.
        for (const int row : view_.ChosenRows())
            names << AllPictures(view_)->Item(row).name;
        return names;
    }

    // The files in the trash, and each one's record of where it came from.
    std::map<QString, QString> Trashed()
    {
        std::map<QString, QString> trashed;
        // The trash follows the freedesktop layout under XDG_DATA_HOME: moved files in files/, and
        // for each a name.trashinfo in info/ whose [Trash Info] group holds the Path it came from.
        const QDir trash(temp_.filePath(QStringLiteral("data/Trash")));
        for (const QString& name : QDir(trash.filePath(QStringLiteral("files")))
                                       .entryList(QDir::Files | QDir::NoDotAndDotDot)) {
            const QSettings info(trash.filePath(QStringLiteral("info/") + name
                                                + QStringLiteral(".trashinfo")),
                                 QSettings::IniFormat);
            trashed[name] = info.value(QStringLiteral("Trash Info/Path")).toString();
        }
        return trashed;
    }

    QStringList FilesLeft()
    {
        // The names come sorted, so the expected lists are written in alphabetical order.
        return QDir(feed_.folder).entryList(QDir::Files, QDir::Name);
    }

    void ExpectRemoved(const QStringList& names)
    {
        // Walks the full model, so rows hidden by a search are checked too; each row's removed
        // flag and facts text must agree with whether its name is listed.
        for (int row = 0; row < AllPictures(view_)->rowCount(); ++row) {
            const QModelIndex at = AllPictures(view_)->index(row);
            const bool removed = names.contains(at.data(TPictureModel::NameRole).toString());
            SCOPED_TRACE(at.data(TPictureModel::NameRole).toString().toStdString());
            EXPECT_EQ(at.data(TPictureModel::RemovedRole).toBool(), removed);
            EXPECT_EQ(at.data(TPictureModel::FactsRole).toString() == "已移到回收站", removed);
            // A removed picture is no longer dragged out or copied as a file.
            EXPECT_EQ(at.flags().testFlag(Qt::ItemIsDragEnabled),
                      !removed && at.data(TPictureModel::SavedRole).toBool());
        }
    }

    // Members are destroyed in reverse order: view_ first, then feed_, then temp_, so the folder
    // outlives the view that uses its files.
    QTemporaryDir temp_;
    TPictureFeed feed_;
    TPictureView view_;
};

TEST_F(PictureChoiceTest, ClickShiftCtrlAndCtrlAChooseAndTheButtonsFollow)
{
    // With nothing chosen, all three buttons that act on the choice are disabled.
    for (const char* name : {"copySelected", "keepSelected", "deleteSelected"})
        EXPECT_FALSE(Button(name)->isEnabled()) << name;
    Click(0);
    EXPECT_EQ(Chosen(), QStringList({"a.png"}));
    // Shift extends from a.png at row 0 to row 2, taking b.png between; Ctrl on row 1 then drops
    // b.png alone.
    Click(2, Qt::ShiftModifier);
    EXPECT_EQ(Chosen(), QStringList({"a.png", "b.png", "c.jpg"}));
    Click(1, Qt::ControlModifier);
    EXPECT_EQ(Chosen(), QStringList({"a.png", "c.jpg"}));
    for (const char* name : {"copySelected", "keepSelected", "deleteSelected"})
        EXPECT_TRUE(Button(name)->isEnabled()) << name;

    // From the keyboard: arrows move, Shift extends, Ctrl+A takes every picture shown.
    Click(3);
    Grid()->setFocus();
    // Shift+Right from d.png at row 3 extends the choice to the next tile, row 4, gone.png.
    QTest::keyClick(Grid(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Chosen(), QStringList({"d.png", "gone.png"}));
    QTest::keyClick(Grid(), Qt::Key_A, Qt::ControlModifier);
    // Six: every row, since no search is set yet.
    EXPECT_EQ(Chosen().size(), 6);
    // What the filters hide is not chosen.
    view_.findChild<QLineEdit*>(QStringLiteral("pictureSearch"))->setText(QStringLiteral("png"));
    // The choice is cleared first, so the five names come from Ctrl+A alone; with "png" searched
    // only c.jpg is hidden.
    Grid()->clearSelection();
    QTest::keyClick(Grid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Chosen(), QStringList({"a.png", "b.png", "d.png", "gone.png", "again.png"}));
}

TEST_F(PictureChoiceTest, ChosenTilesTellAssistiveTechnologyTheyAreSelected)
{
    Click(1);
    Click(3, Qt::ControlModifier);
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(Grid());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->text(QAccessible::Name), QStringLiteral("图片"));
    // One child per shown tile, six with no search.
    ASSERT_EQ(grid->childCount(), 6);
    std::set<QString> selected;
    for (int child = 0; child < grid->childCount(); ++child) {
        QAccessibleInterface* tile = grid->child(child);
        ASSERT_NE(tile, nullptr);
        EXPECT_TRUE(tile->state().selectable);
        if (tile->state().selected)
            selected.insert(tile->text(QAccessible::Name));
    }
    // Reads the text from the full model; with no search its rows match the grid's, so rows 1 and
    // 3 are b.png and d.png.
    const auto spoken = [this](int row) {
        return AllPictures(view_)->index(row).data(Qt::AccessibleTextRole).toString();
    };
    EXPECT_EQ(selected, std::set<QString>({spoken(1), spoken(3)}));
    // b.png was written at 400 × 300 in SetUp.
    EXPECT_TRUE(spoken(1).startsWith(QStringLiteral("b.png，400 × 300")));
}

TEST_F(PictureChoiceTest, DeleteChosenMovesOnlyTheirFilesToTheTrash)
{
    Click(1);
    Click(2, Qt::ControlModifier);
    // The failed and the skipped picture name files that are not theirs: they stay.
    Click(4, Qt::ControlModifier);
    Click(5, Qt::ControlModifier);
    QTest::mouseClick(Button("deleteSelected"), Qt::LeftButton);
    // The move runs off the main thread; events are served until the delete button comes back
    // enabled.
    ASSERT_TRUE(ServeUntil([this] { return NoBatchMoving(); }));
    const std::map<QString, QString> expected = {{"b.png", feed_.PathOf("b.png")},
                                                 {"c.jpg", feed_.PathOf("c.jpg")}};
    EXPECT_EQ(Trashed(), expected);
    // a.png and d.png were not chosen; gone.png and the record piclist.txt stay because no chosen
    // row owns them.
    EXPECT_EQ(FilesLeft(), QStringList({"a.png", "d.png", "gone.png", "piclist.txt"}));
    ExpectRemoved({"b.png", "c.jpg"});
    // The files move on a thread of their own; the buttons wait for them.
    EXPECT_TRUE(Button("deleteSelected")->isEnabled());
    // Again, and with the Delete key: nothing is left to move, nothing breaks.
    Grid()->setFocus();
    // b.png and c.jpg are still chosen but already removed, so Delete starts no batch: the button
    // stays enabled at once and the trash is unchanged.
    QTest::keyClick(Grid(), Qt::Key_Delete);
    EXPECT_TRUE(NoBatchMoving());
    EXPECT_EQ(Trashed(), expected);
}

TEST_F(PictureChoiceTest, KeepChosenMovesEveryOtherPictureOfTheRunEvenHiddenOnes)
{
    view_.findChild<QLineEdit*>(QStringLiteral("pictureSearch"))->setText(QStringLiteral("a.png"));
    // Searching "a.png" leaves one shown tile, a.png; the failed and skipped rows are hidden.
    ASSERT_EQ(ShownPictures(view_)->rowCount(), 1);
    Click(0);
    // Keep moves every other saved picture of the run, including b.png, c.jpg and d.png though
    // they are hidden; gone.png and again.png have no file of their own to move.
    QTest::mouseClick(Button("keepSelected"), Qt::LeftButton);
    ASSERT_TRUE(ServeUntil([this] { return NoBatchMoving(); }));
    const std::map<QString, QString> expected = {{"b.png", feed_.PathOf("b.png")},
                                                 {"c.jpg", feed_.PathOf("c.jpg")},
                                                 {"d.png", feed_.PathOf("d.png")}};
    EXPECT_EQ(Trashed(), expected);
    EXPECT_EQ(FilesLeft(), QStringList({"a.png", "gone.png", "piclist.txt"}));
    ExpectRemoved({"b.png", "c.jpg", "d.png"});
    // The rows stay in the grid, shown as removed.
    view_.findChild<QLineEdit*>(QStringLiteral("pictureSearch"))->clear();
    EXPECT_EQ(ShownPictures(view_)->rowCount(), 6);
}

TEST_F(PictureChoiceTest, APictureGoneFromTheFolderIsToldAndTheRestStillMove)
{
    // b.png is deleted behind the view's back before the batch starts.
    ASSERT_TRUE(QFile::remove(feed_.PathOf("b.png")));
    Click(0);
    // Shift from row 0 to row 1 chooses a.png and b.png.
    Click(1, Qt::ShiftModifier);
    // Set up before the click and read after the batch, to see the message box the failure raises.
    TBoxCloser boxes;
    QTest::mouseClick(Button("deleteSelected"), Qt::LeftButton);
    ASSERT_TRUE(ServeUntil([this] { return NoBatchMoving(); }));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_TRUE(boxes.Seen()[0].text.startsWith(QStringLiteral("1 张图片未能移到回收站：")));
    EXPECT_TRUE(boxes.Seen()[0].text.contains(feed_.PathOf("b.png")));
    EXPECT_EQ(Trashed(), (std::map<QString, QString>{{"a.png", feed_.PathOf("a.png")}}));
    // Only a.png counts as removed: b.png's failed move leaves its row as it was.
    ExpectRemoved({"a.png"});
}

TEST_F(PictureChoiceTest, CopyAndDragCarryTheFilesAndTheAddresses)
{
    Click(0);
    // Row 4 is gone.png, the failed picture.
    Click(4, Qt::ControlModifier);  // failed: its address, no file
    const QList<QUrl> files = {QUrl::fromLocalFile(feed_.PathOf("a.png"))};
    // Text carries the addresses of all chosen rows in row order, joined by a newline, while the
    // URLs list only files that exist.
    const QString addresses = QString::fromStdString(TPictureFeed::Address("a.png") + "\n"
                                                     + TPictureFeed::Address("gone.png"));
    QApplication::clipboard()->clear();
    QTest::mouseClick(Button("copySelected"), Qt::LeftButton);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->urls(), files);
    EXPECT_EQ(copied->text(), addresses);
    // The GNOME file managers' copied-files form: the word copy, a newline, then one encoded URL
    // for each file.
    EXPECT_EQ(copied->data(QStringLiteral("x-special/gnome-copied-files")),
              "copy\n" + files[0].toEncoded());
    QApplication::clipboard()->clear();
    Grid()->setFocus();
    // Ctrl+C in the grid fills the clipboard the same way as the button.
    QTest::keyClick(Grid(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_NE(QApplication::clipboard()->mimeData(), nullptr);
    EXPECT_EQ(QApplication::clipboard()->mimeData()->urls(), files);

    // A drag asks the grid's model for the tiles' data, as the view's drag does.
    EXPECT_TRUE(Grid()->dragEnabled());
    const QModelIndexList dragged = Grid()->selectionModel()->selectedIndexes();
    EXPECT_TRUE(Grid()->model()->mimeTypes().contains(QStringLiteral("text/uri-list")));
    // The caller owns the QMimeData that mimeData returns, so it is held in a unique_ptr.
    std::unique_ptr<QMimeData> drag(Grid()->model()->mimeData(dragged));
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->urls(), files);
    EXPECT_EQ(drag->text(), addresses);
    EXPECT_TRUE(Grid()->model()->supportedDragActions().testFlag(Qt::CopyAction));
    // The failed row cannot be dragged, though its address is still carried when it is chosen with
    // others.
    EXPECT_FALSE(Grid()->model()->flags(Grid()->model()->index(4, 0))
                     .testFlag(Qt::ItemIsDragEnabled));
}

TEST_F(PictureChoiceTest, DraggingChosenTilesOutCarriesTheirFiles)
{
    Click(0);
    Click(2, Qt::ControlModifier);
    // The offscreen platform drops at once; the drag stays with the grid until it is deleted.
    const QPoint from = TileCentre(0);
    QTest::mousePress(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // Four moves of 10 pixels each end 40 pixels away on each axis, past the application's
    // start-drag distance, so the view starts a drag.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(Grid()->viewport(), from + QPoint(10 * step, 10 * step));
    // The drag is made with the grid as its parent, so it is found among the grid's children.
    const QList<QDrag*> drags = Grid()->findChildren<QDrag*>();
    ASSERT_EQ(drags.size(), 1);
    EXPECT_EQ(drags[0]->mimeData()->urls(),
              QList<QUrl>({QUrl::fromLocalFile(feed_.PathOf("a.png")),
                           QUrl::fromLocalFile(feed_.PathOf("c.jpg"))}));
    EXPECT_TRUE(drags[0]->supportedActions().testFlag(Qt::CopyAction));
    EXPECT_FALSE(drags[0]->pixmap().isNull());
    // Releasing the button ends the press that began the drag.
    QTest::mouseRelease(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, from);
}

TEST_F(PictureChoiceTest, LargeViewOpensFittedStepsZoomsAndGoesBackWithItsKeys)
{
    auto* large = static_cast<TPictureLargeView*>(
        view_.findChild<QWidget*>(QStringLiteral("largePicture")));
    ASSERT_NE(large, nullptr);
    Grid()->setFocus();
    // d.png, at 800 × 600, is larger than the room the view gives it, so the fitted scale must be
    // below 1.
    Grid()->setCurrentIndex(Grid()->model()->index(3, 0));  // d.png, 800 × 600
    QTest::keyClick(Grid(), Qt::Key_Return);
    ASSERT_TRUE(view_.ShowsLarge());
    EXPECT_TRUE(large->isVisible());
    EXPECT_FALSE(Grid()->isVisible());
    EXPECT_EQ(large->Row(), 3);
    EXPECT_TRUE(large->Fitted());
    const QSize room = large->Picture()->size();
    const QSize drawn = large->Picture()->pixmap().size();
    EXPECT_TRUE(drawn.width() <= room.width() && drawn.height() <= room.height());
    EXPECT_LT(large->Scale(), 1.0);
    const QString facts = large->Facts()->text();
    EXPECT_TRUE(facts.contains(QStringLiteral("目录：") + feed_.folder)) << facts.toStdString();
    EXPECT_TRUE(facts.contains(QString::fromStdString(TPictureFeed::Address("d.png"))));
    EXPECT_TRUE(facts.contains(QStringLiteral("800 × 600")));

    struct TStep {
        Qt::Key key;
        int row;
        const char* what;
    };
    // From row 3: Left to 2, Right to 3, then on to 4 and 5; Right at the last row stays at 5,
    // with no wrap, then Left goes back to 4 and 3.
    const TStep steps[] = {{Qt::Key_Left, 2, "previous"}, {Qt::Key_Right, 3, "next"},
                           {Qt::Key_Right, 4, "next, a failed one"},
                           {Qt::Key_Right, 5, "the last"}, {Qt::Key_Right, 5, "stays last"},
                           {Qt::Key_Left, 4, "back"}, {Qt::Key_Left, 3, "back again"}};
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.what);
        // Keys go to whatever holds focus after Return, which lies inside the large view rather
        // than the hidden grid.
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(large->Row(), step.row);
    }
    EXPECT_TRUE(large->Facts()->text().contains(QStringLiteral("d.png")));
    const double fitted = large->Scale();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus);
    // Plus multiplies the scale by 1.25; two Minus then give fitted × 1.25 / 1.25 / 1.25, which is
    // fitted / 1.25.
    EXPECT_NEAR(large->Scale(), fitted * 1.25, 1e-9);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus);
    EXPECT_NEAR(large->Scale(), fitted / 1.25, 1e-9);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
    // Key 1 shows actual size, so the pixmap is d.png's full 800 × 600.
    EXPECT_EQ(large->Scale(), 1.0);
    EXPECT_EQ(large->Picture()->pixmap().size(), QSize(800, 600));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_0);
    EXPECT_TRUE(large->Fitted());

    // The buttons are reached with Tab and pressed with Enter.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QStringList reached;
    for (int step = 0; step < 7; ++step) {
        reached << QApplication::focusWidget()->objectName();
        EXPECT_FALSE(QApplication::focusWidget()->accessibleName().isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(reached, QStringList({"largeBack", "largePrevious", "largeNext", "largeZoomOut",
                                    "largeZoomIn", "largeActualSize", "largeFit"}));
    auto* next = view_.findChild<QPushButton*>(QStringLiteral("largeNext"));
    next->setFocus();
    // Return on a focused button presses it: from row 3, next goes to row 4.
    QTest::keyClick(next, Qt::Key_Return);
    EXPECT_EQ(large->Row(), 4);

    // Esc goes back to the grid, at the picture last shown.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(view_.ShowsLarge());
    EXPECT_TRUE(Grid()->hasFocus());
    // Row 4, gone.png, was the last picture shown.
    EXPECT_EQ(Grid()->currentIndex().row(), 4);

    // The picture shown stays when the grid's rows move beneath it.
    QTest::keyClick(Grid(), Qt::Key_Return);
    ASSERT_TRUE(view_.ShowsLarge());
    // Left from row 4 goes back to d.png at row 3.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);  // d.png, row 3
    view_.findChild<QLineEdit*>(QStringLiteral("pictureSearch"))->setText(QStringLiteral("png"));
    // Searching "png" hides c.jpg, so the shown rows become a.png, b.png, d.png, gone.png and
    // again.png: d.png moves to row 2 and the large view follows the picture, not the row.
    EXPECT_EQ(large->Row(), 2);  // c.jpg went
    EXPECT_TRUE(large->Facts()->text().contains(QStringLiteral("d.png")));
    large->setFocus();
    // Left from row 2 of the filtered rows reaches b.png at row 1.
    QTest::keyClick(large, Qt::Key_Left);
    EXPECT_TRUE(large->Facts()->text().contains(QStringLiteral("b.png")));
    QTest::keyClick(large, Qt::Key_Escape);
    // Esc leaves the grid's current tile at b.png, the picture last shown.
    EXPECT_EQ(Grid()->currentIndex().data(TPictureModel::NameRole).toString(),
              QStringLiteral("b.png"));
    view_.findChild<QLineEdit*>(QStringLiteral("pictureSearch"))->clear();

    // A double-click opens it too, once the grid is laid out again.
    ASSERT_TRUE(ServeUntil([this] { return Grid()->indexAt(TileCentre(1)).row() == 1; }));
    // As the desktop sends it: a click, then the second press as a double-click.
    Click(1);
    QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, TileCentre(1));
    // The double-click opens the large view at b.png, row 1.
    EXPECT_TRUE(view_.ShowsLarge());
    EXPECT_EQ(large->Row(), 1);
}

}  // namespace
