#pragma once

#include "platform/UiHandover.h"

#include <memory>

class QObject;

// Hands the tasks' operations to the thread of the context object (the UI thread) through
// one queue, never waiting for that thread. A burst of posts costs the event loop one event:
// the UI thread drains the queue in short slices, so that input and painting get their turn
// between them. Made on the UI thread; what is still queued when it goes is dropped unrun.
class TQtUiHandover : public IUiHandover {
public:
    explicit TQtUiHandover(QObject& context);
    ~TQtUiHandover() override;

    void Post(std::function<void()> operation) override;
    bool Idle() const override;

private:
    class TDrain;

    const std::unique_ptr<TDrain> drain_;
};
