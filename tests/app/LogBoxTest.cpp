/*
 * Drives a shown TLogBox with real mouse events to check its final-line links. After MarkRunEnd, a
 * click on the last line appended before it opens that run's folder through the desktop URL
 * handler, recorded here for file URLs by TUrlOpenRecorder. Other lines, empty space below the
 * text and a drag that selects text open nothing. The context menu's open-folder entry is listed
 * before any run but only becomes usable after one ends. It then keeps pointing at the latest
 * run's folder, even after the log is cleared.
 */
#include "app/LogBox.h"
#include "WindowTestKit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

class LogBoxTest : public testing::Test {
protected:
    // The box is shown and waited for so that cursorRect and the synthetic clicks act on a
    // laid-out, exposed viewport.
    void SetUp() override
    {
        log_.resize(400, 300);
        log_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&log_));
    }

    // The middle of the line's text, in the box's viewport.
    QPoint OnLine(int line)
    {
        QTextCursor at(log_.document()->findBlockByNumber(line));
        // The 8-pixel shift moves the point right of the cursor rectangle at the block's start,
        // onto the line's text.
        return log_.cursorRect(at).center() + QPoint(8, 0);
    }

    void ClickAt(const QPoint& at)
    {
        QTest::mouseClick(log_.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    TLogBox log_;
    TUrlOpenRecorder desktop_{QStringLiteral("file")};
};

TEST_F(LogBoxTest, ClickOnTheFinalLineOfARunOpensThatRunsFolder)
{
    log_.appendPlainText("first run");
    log_.appendPlainText("saved 3, failed 0");
    log_.MarkRunEnd("/tmp/run one");
    log_.appendPlainText("second run");
    log_.appendPlainText("saved 1, failed 2");
    log_.MarkRunEnd("/tmp/run two");

    // Blocks 0 and 2 open runs rather than close them, so neither click may open a folder.
    ClickAt(OnLine(0));
    ClickAt(OnLine(2));
    ClickAt(QPoint(OnLine(3).x(), log_.viewport()->height() - 4));  // below the last line
    EXPECT_TRUE(desktop_.Opened().isEmpty());

    ClickAt(OnLine(1));
    ClickAt(OnLine(3));
    EXPECT_EQ(desktop_.Opened(), QList<QUrl>({QUrl::fromLocalFile("/tmp/run one"),
                                              QUrl::fromLocalFile("/tmp/run two")}));
}

TEST_F(LogBoxTest, SelectingTextOnTheFinalLineOpensNothing)
{
    log_.appendPlainText("saved 3 pictures, failed 0 of them");
    log_.MarkRunEnd("/tmp/run");
    // Pressing 6 px left of the click point and releasing 40 px to the right selects text on the
    // final line, so the release must not count as a click on the link.
    const QPoint from = OnLine(0) - QPoint(6, 0);
    QTest::mousePress(log_.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent drag(QEvent::MouseMove, from + QPoint(40, 0), log_.viewport()->mapToGlobal(
                         from + QPoint(40, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(log_.viewport(), &drag);
    QTest::mouseRelease(log_.viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 0));
    ASSERT_TRUE(log_.textCursor().hasSelection());
    EXPECT_TRUE(desktop_.Opened().isEmpty());
}

TEST_F(LogBoxTest, MenuOpensTheLatestRunsFolderOnceARunHasEnded)
{
    const TMenuChoice before = ChooseFromContextMenu(log_.viewport(), OnLine(0),
                                                     TLogBox::OpenFolderText());
    EXPECT_TRUE(before.items.contains(TLogBox::OpenFolderText()));
    EXPECT_FALSE(before.chosen);

    log_.appendPlainText("saved 3, failed 0");
    log_.MarkRunEnd("/tmp/run one");
    log_.appendPlainText("saved 1, failed 0");
    log_.MarkRunEnd("/tmp/run two");
    log_.clear();  // the folder stays reachable after the log was emptied
    const TMenuChoice after = ChooseFromContextMenu(log_.viewport(), QPoint(10, 10),
                                                    TLogBox::OpenFolderText());
    EXPECT_TRUE(after.chosen);
    EXPECT_EQ(desktop_.Opened(), QList<QUrl>({QUrl::fromLocalFile("/tmp/run two")}));
}

}  // namespace
