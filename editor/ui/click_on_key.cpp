/*
 * Parents the shortcut to the button, so its window and lifetime follow the button.
 */
#include "ui/click_on_key.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>

void clickOnKey(QAbstractButton* button, const QKeySequence& keys) {
    auto* shortcut = new QShortcut(keys, button);
    QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
}
