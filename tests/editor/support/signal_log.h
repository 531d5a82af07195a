// Records the arguments of each emission of a signal, like QSignalSpy, but
// also for signals with non-const reference arguments (QPoint&, QRect&),
// which QSignalSpy cannot take.
#pragma once
#include <QList>
#include <QObject>
#include <QVariant>

class SignalLog : public QList<QVariantList> {
public:
    template <typename Sender, typename Signal>
    SignalLog(Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &context_,
                         [this](const auto&... args) { append(QVariantList{QVariant::fromValue(args)...}); });
    }
    SignalLog(const SignalLog&) = delete;
    SignalLog& operator=(const SignalLog&) = delete;

private:
    QObject context_;
};
