#pragma once

#include <functional>
#include <string>

class IUiHandover;
class TThreadGroup;

// A task on a thread of its own, of a group that joins it. It is created suspended,
// configured, started once and never touched again by its creator. Whatever escapes Execute
// ends the thread and goes to Escaped; then the termination event is posted to the UI
// thread. A task marked to free itself is deleted once that event has run (or at once
// when it has none).
class TThread {
public:
    // group outlives the task's thread.
    TThread(IUiHandover& ui, TThreadGroup& group);
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void SetOnTerminate(std::function<void()> handler);
    // Throws std::system_error when no thread can be made.
    void Start();

protected:
    virtual void Execute() = 0;
    // On the task's thread: what escaped Execute, as text; by default told on stderr.
    virtual void Escaped(const std::string& reason);

    void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }
    IUiHandover& Ui() const { return ui_; }

    // Ends early when the group goes: a sleeping task holds no shutdown back.
    void Sleep(int milliseconds);

private:
    void Run();

    IUiHandover& ui_;
    TThreadGroup& group_;
    std::function<void()> onTerminate_;
    bool freeOnTerminate_ = false;
    bool started_ = false;
};
