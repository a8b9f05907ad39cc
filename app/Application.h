#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The application object with the general error handler: whatever a handler lets
// escape is shown in the error box, and the program goes on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    static void HandleException(const std::exception& error);
};

// Runs the body of a window handler. Exceptions must not unwind through Qt's signal
// code, so they stop here and go to the general error handler.
void RunHandler(const std::function<void()>& body);
