/*
 * Shows the box modally: exec() returns only after the user has closed it.
 */
#include "ui/user_message.h"

#include <QMessageBox>
#include <QPixmap>

void showUserMessage(const QString& html) {
    QMessageBox box;
    box.setIconPixmap(QPixmap(":/resources/myApp_icon.png"));
    box.setText(html);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
