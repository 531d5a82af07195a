/*
 * Answers the slider click hint with the left and middle buttons and passes every other hint to
 * QProxyStyle.
 */
#include "support/kv_style.h"

int KvStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                       QStyleHintReturn* returnData) const {
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons) return Qt::LeftButton | Qt::MiddleButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
