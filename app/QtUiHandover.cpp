#include "app/QtUiHandover.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <exception>

TQtUiHandover::TQtUiHandover(QObject& context) : context_(context) {}

void TQtUiHandover::Run(const std::function<void()>& operation)
{
    if (QThread::currentThread() == context_.thread()) {
        operation();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        &context_,
        [&operation, &error] {
            try {
                operation();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}
