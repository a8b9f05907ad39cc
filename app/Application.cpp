/*
 * Sends standard exceptions that escape event delivery, or a handler body passed to RunHandler, to
 * one static handler that shows their message in the critical error box.
 */
#include "app/Application.h"

#include "app/Dialogs.h"
#include "app/DisplayString.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        HandleException(error);
    }
    // Reached only after a caught exception: the event counts as not handled.
    return false;
}

void TApplication::HandleException(const std::exception& error)
{
    ShowErrorBox(DisplayString(error.what()));
}

void RunHandler(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        TApplication::HandleException(error);
    }
}
