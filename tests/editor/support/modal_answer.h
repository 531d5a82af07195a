// Answers the next modal dialog a test opens: polls from the event loop
// until a modal widget is up, then hands it to answer (once).
#pragma once
#include <QWidget>
#include <functional>

void answerNextModal(std::function<void(QWidget*)> answer);

// The push button of a message box or dialog with this text, or null.
class QAbstractButton;
QAbstractButton* buttonWithText(QWidget* dialog, const QString& text);
