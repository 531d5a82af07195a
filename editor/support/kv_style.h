// The editor's style: the platform's own, except that a click on a
// slider's groove moves the handle straight to the clicked place.
#pragma once
#include <QProxyStyle>

class KvStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
