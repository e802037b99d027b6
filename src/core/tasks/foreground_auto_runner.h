#pragma once

// The periodic timer every automatic runner keeps while the application is in
// the foreground. Starting replaces any running timer; each period calls the
// runner's own tick.

#include <QObject>
#include <QTimer>

#include <chrono>

namespace velkaris {

class ForegroundAutoRunner : public QObject {
    Q_OBJECT
public:
    explicit ForegroundAutoRunner(std::chrono::milliseconds period, QObject* parent = nullptr);

    virtual void startForegroundTimer();
    virtual void stopForegroundTimer();
    bool hasForegroundTimer() const { return m_timer.isActive(); }
    std::chrono::milliseconds period() const { return m_period; }

protected:
    // One period has passed.
    virtual void onForegroundTimer() = 0;

private:
    std::chrono::milliseconds m_period;
    QTimer m_timer;
};

} // namespace velkaris

#include "core/di/provider_container.h"

namespace velkaris {

// Creates a runner for its provider; disposing the provider stops the timer.
template <class Runner>
std::shared_ptr<Runner> makeForegroundAutoRunner(Ref& ref) {
    auto runner = std::make_shared<Runner>();
    ref.onDispose([runner] { runner->stopForegroundTimer(); });
    return runner;
}

} // namespace velkaris
