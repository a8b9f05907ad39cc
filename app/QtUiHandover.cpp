#include "app/QtUiHandover.h"

#include "app/Application.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <deque>
#include <mutex>
#include <utility>

namespace {

// The UI thread runs posted operations for about this long before the event loop's other
// events get a turn.
constexpr std::chrono::milliseconds kDrainSlice(15);

}  // namespace

// The queue, and the receiver of the events that drain it on the UI thread. The events are
// called by name and carry nothing: all that passes between threads passes the queue's lock.
class TQtUiHandover::TDrain : public QObject {
    Q_OBJECT

public:
    ~TDrain() override
    {
        // Under the lock: the last poster may have let go of it only just now.
        std::deque<std::function<void()>> dropped;
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(operations_);
    }

    void Post(std::function<void()> operation)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            operations_.push_back(std::move(operation));
            if (draining_)
                return;
            draining_ = true;
        }
        Schedule();
    }

    bool Idle() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return operations_.empty() && !draining_;
    }

    // Runs the queued operations, the later ones in the next event once the slice is over.
    Q_INVOKABLE void Run()
    {
        const auto sliceEnd = std::chrono::steady_clock::now() + kDrainSlice;
        do {
            std::function<void()> operation;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (operations_.empty()) {
                    draining_ = false;
                    return;
                }
                operation = std::move(operations_.front());
                operations_.pop_front();
            }
            RunHandler(operation);
        } while (std::chrono::steady_clock::now() < sliceEnd);
        Schedule();
    }

private:
    void Schedule() { QMetaObject::invokeMethod(this, "Run", Qt::QueuedConnection); }

    mutable std::mutex mutex_;
    std::deque<std::function<void()>> operations_;
    // A drain event is on its way or running: posts need no other.
    bool draining_ = false;
};

TQtUiHandover::TQtUiHandover(QObject& context) : drain_(std::make_unique<TDrain>())
{
    drain_->moveToThread(context.thread());
}

TQtUiHandover::~TQtUiHandover() = default;

void TQtUiHandover::Post(std::function<void()> operation)
{
    drain_->Post(std::move(operation));
}

bool TQtUiHandover::Idle() const
{
    return drain_->Idle();
}

#include "QtUiHandover.moc"
