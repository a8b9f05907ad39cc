/*
 * Checks two application-level behaviours: ProgramTitleOf turning an executable's file name into a
 * window title, and an error escaping either a Qt event handler or RunHandler. An escaped error
 * must end up as one critical message box, with the program going on afterwards. The boxes are
 * caught by a TBoxCloser made fresh for each route, so each route must show exactly one box while
 * its closer is alive.
 */
#include "app/Application.h"
#include "app/Dialogs.h"
#include "WindowTestKit.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(ProgramTitleTest, TakesTheNameBeforeTheFirstDotWithLaterLettersLowered)
{
    struct TCase {
        const char* fileName;
        const char* title;
    };
    // Each case traces the rule. 'IMGARNER.EXE' keeps its first 'I' and lowers the rest before the
    // dot. 'imGarner.tar.gz' stops at the first dot. '.hidden' has nothing before its dot, so its
    // title is empty.
    const TCase cases[] = {
        {"imgarner", "imgarner"},
        {"Imgarner.exe", "Imgarner"},
        {"IMGARNER.EXE", "Imgarner"},
        {"imGarner.tar.gz", "imgarner"},
        {".hidden", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ProgramTitleOf(QString::fromLatin1(c.fileName)), QString::fromLatin1(c.title))
            << c.fileName;
}

// Throws from its event handler, as a window handler that lets a failure escape does.
class TThrowingObject : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw EFileError("Unable to create directory");
        return QObject::event(event);
    }
};

TEST(GeneralErrorHandlerTest, ShowsAnEscapedErrorInTheErrorBoxAndGoesOn)
{
    TThrowingObject thrower;
    // The first route delivers the event synchronously through sendEvent, and the second calls
    // RunHandler directly; both must give the same box.
    const std::function<void()> routes[] = {
        [&thrower] {
            QEvent event(QEvent::User);
            QCoreApplication::sendEvent(&thrower, &event);
        },
        [] { RunHandler([] { throw EFileError("Unable to create directory"); }); },
    };
    for (const auto& route : routes) {
        TBoxCloser closer;
        route();
        ASSERT_EQ(closer.Seen().size(), 1u);
        const TSeenBox& box = closer.Seen().front();
        EXPECT_EQ(box.text, QStringLiteral("Unable to create directory."));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.title, QStringLiteral("Applicationtest"));
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

}  // namespace
