// Watches a window's progress dialog while a long change runs: a timer of no interval fires
// whenever the window's events run between the change's batches and notes what the dialog
// showed. Shared by the window tests of long patches and put-backs.
#pragma once

#include <QApplication>
#include <QCursor>
#include <QObject>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace VornicTest
{

// What the window showed while a long change ran, looked at between its batches of writes.
struct ProgressSeen {
    QStringList labels; // the dialog's texts with the bar's percentage, as they changed
    bool modal = true;
    bool cancel = false; // a button was offered
    bool busyCursor = true;
    int looks = 0; // how often the window's events ran during the change
};

class ProgressWatch
{
public:
    // Watches from now until it is stopped or goes.
    explicit ProgressWatch(QWidget& window) : window_(window)
    {
        look_.setInterval(0);
        QObject::connect(&look_, &QTimer::timeout, &look_, [this] { lookOnce(); });
        look_.start();
    }

    void stop() { look_.stop(); }
    const ProgressSeen& seen() const { return seen_; }

private:
    void lookOnce()
    {
        auto* dialog = window_.findChild<QProgressDialog*>("changeProgress");
        if (!dialog || !dialog->isVisible())
            return;
        ++seen_.looks;
        const QString label = QStringLiteral("%1 %2%").arg(
            dialog->labelText(), QString::number(dialog->findChild<QProgressBar*>()->value()));
        if (seen_.labels.isEmpty() || seen_.labels.back() != label)
            seen_.labels << label;
        seen_.modal = seen_.modal && dialog->isModal();
        seen_.cancel = seen_.cancel || !dialog->findChildren<QPushButton*>().isEmpty();
        seen_.busyCursor = seen_.busyCursor && QApplication::overrideCursor() &&
                           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    }

    QWidget& window_;
    QTimer look_;
    ProgressSeen seen_;
};

} // namespace VornicTest
