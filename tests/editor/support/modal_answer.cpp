/*
 * Answers a modal dialog from a timer, since the code that opened it may be blocked in its own
 * event loop; one shared pointer tracks the armed timer.
 */
#include "editor/support/modal_answer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace {
QPointer<QTimer>& armedAnswer() {
    static QPointer<QTimer> timer;
    return timer;
}
}  // namespace

void disarmModalAnswer() {
    if (QTimer* timer = armedAnswer()) {
        timer->stop();
        timer->deleteLater();
    }
    armedAnswer() = nullptr;
}

void answerNextModal(std::function<void(QWidget*)> answer) {
    disarmModalAnswer();
    auto* timer = new QTimer;
    armedAnswer() = timer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        // Disarmed before answer runs, so an answer may arm the next one without losing it here.
        timer->stop();
        timer->deleteLater();
        armedAnswer() = nullptr;
        answer(modal);
    });
    timer->start();
}

QAbstractButton* buttonWithText(QWidget* dialog, const QString& text) {
    // The mnemonic marker is dropped, so "&Yes" matches "Yes".
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->text().remove('&') == text) return b;
    return nullptr;
}
