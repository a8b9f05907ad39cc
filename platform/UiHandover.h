#pragma once

#include <functional>

// The way a task reaches the UI thread: Run blocks the calling task until the UI thread
// has run the operation, and runs it at once when called on the UI thread itself.
// An exception thrown by the operation is rethrown in the caller.
class IUiHandover {
public:
    virtual ~IUiHandover() = default;
    virtual void Run(const std::function<void()>& operation) = 0;
};
