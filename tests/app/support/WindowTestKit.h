#pragma once

#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <functional>
#include <ostream>
#include <vector>

// Serves the event loop until done() holds; false when the limit passed first.
bool ServeUntil(const std::function<bool()>& done, int limitMs = 20000);

// Serves the event loop until every task of the process has ended.
bool ServeUntilTasksEnded(int limitMs = 20000);

// A modal box as the user saw it.
struct TSeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Watches for modal message boxes while it lives, records each and presses its OK.
class TBoxCloser {
public:
    TBoxCloser();

    const std::vector<TSeenBox>& Seen() const { return seen_; }

private:
    QTimer timer_;
    std::vector<TSeenBox> seen_;
};

// Readable QString values in test failure messages.
void PrintTo(const QString& text, std::ostream* out);
