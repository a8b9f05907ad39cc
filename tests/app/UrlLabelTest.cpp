/*
 * Checks that a URL label looks like a link and opens its target only on a left click. An http
 * handler registered with QDesktopServices records each opened URL where a browser would take it.
 * A right click therefore must open nothing and leave the label's colour alone. A left click must
 * open the target exactly once and switch the text to the visited colour.
 */
#include "app/UrlLabel.h"

#include <QDesktopServices>
#include <QObject>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's browser.
class TOpenRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened << url; }
};

TEST(UrlLabelTest, LooksLikeALinkAndTurnsVisitedOnceOpened)
{
    TOpenRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "Open");
    TUrlLabel label;
    label.setText(QStringLiteral("淘宝店铺  http://127.0.0.1:1/shop  "));
    label.SetTarget(QStringLiteral("http://127.0.0.1:1/shop"));
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));

    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(label.palette().color(QPalette::WindowText),
              label.palette().color(QPalette::Highlight));

    QTest::mouseClick(&label, Qt::RightButton);
    EXPECT_TRUE(recorder.opened.isEmpty());
    EXPECT_NE(label.palette().color(QPalette::WindowText), TUrlLabel::VisitedColor());

    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(recorder.opened, QList<QUrl>({QUrl("http://127.0.0.1:1/shop")}));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), TUrlLabel::VisitedColor());
    // The handler is removed so later tests in the same process do not send http URLs to this
    // recorder after it is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

}  // namespace

#include "UrlLabelTest.moc"
