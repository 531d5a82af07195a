// The window's reports to the user: a message box without parent, one Ok
// button and the application's icon, the text being HTML.
#pragma once
#include <QString>

void showUserMessage(const QString& html);
