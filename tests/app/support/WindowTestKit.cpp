#include "WindowTestKit.h"

#include "Thread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

bool ServeUntil(const std::function<bool()>& done, int limitMs)
{
    return QTest::qWaitFor(done, limitMs);
}

bool ServeUntilTasksEnded(int limitMs)
{
    return ServeUntil([] { return TThread::RunningCount() == 0; }, limitMs);
}

TBoxCloser::TBoxCloser()
{
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        seen_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    });
    timer_.start();
}

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
