// Answers the next modal dialog a test opens: polls from the event loop
// until a modal widget is up, then hands it to answer (once).
//
// Only one answer is armed at a time: arming another, or disarming, drops an
// answer that never met its dialog, so a later dialog can never reach an
// answer whose captures died with an earlier test.
#pragma once
#include <QWidget>
#include <functional>

void answerNextModal(std::function<void(QWidget*)> answer);
void disarmModalAnswer();

// The push button of a message box or dialog with this text, or null.
class QAbstractButton;
QAbstractButton* buttonWithText(QWidget* dialog, const QString& text);
