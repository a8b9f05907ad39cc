#pragma once

#include <functional>

// The way a task reaches the UI thread. Post queues an operation and returns at once: no task
// ever waits for the UI thread. The UI thread runs what was posted one at a time, in the
// order posted, also what it posts itself. An operation may run after its poster is gone,
// so it holds what it uses by value or by shared pointer.
class IUiHandover {
public:
    virtual ~IUiHandover() = default;
    virtual void Post(std::function<void()> operation) = 0;
    // True when nothing posted is waiting for the UI thread or running on it.
    virtual bool Idle() const = 0;
};
