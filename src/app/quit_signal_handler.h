#pragma once

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in a
// terminal) into `quitRequested` on the interface thread, so that they end the
// application the way closing its window does: the window's place is saved
// and the database is closed, instead of the process just dying.
//
// The signal handler only writes one byte to a socket pair; the rest runs on
// the event loop. After the first signal the default action is back, so a
// second one ends a process that hangs while quitting.

#include <QObject>

class QSocketNotifier;

namespace velkaris {

class QuitSignalHandler : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one instance at a time.
    explicit QuitSignalHandler(QObject* parent = nullptr);
    // Puts the earlier handlers back.
    ~QuitSignalHandler() override;

    // The signal that arrived last, 0 before any.
    int lastSignal() const { return m_lastSignal; }

Q_SIGNALS:
    void quitRequested(int signal);

private:
    QSocketNotifier* m_notifier = nullptr;
    int m_lastSignal = 0;
};

} // namespace velkaris
