// A key that clicks a button at once. A button's own shortcut shows the
// button pressed and clicks it only when it lets go 100 ms later, so COMPUTE
// MASK and OK would start their work a tenth of a second after the key.
#pragma once

class QAbstractButton;
class QKeySequence;

// The key works while the button is shown and enabled, as its own shortcut
// would, in the button's window.
void clickOnKey(QAbstractButton* button, const QKeySequence& keys);
