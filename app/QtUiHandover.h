#pragma once

#include "platform/UiHandover.h"

class QObject;

// Runs a task's operation on the thread of the context object (the UI thread) through
// its event loop, and blocks the task until it has run.
class TQtUiHandover : public IUiHandover {
public:
    explicit TQtUiHandover(QObject& context);

    void Run(const std::function<void()>& operation) override;

private:
    QObject& context_;
};
