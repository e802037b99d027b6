/*
 * Backs the declared test helpers: a timed event loop, a temporary folder that throws when it
 * cannot be made, and a console sink feeding one process-wide list.
 */
#include "support/test_support.h"

#include "core/debug/velkaris_log.h"

#include <QElapsedTimer>

namespace velkaris::test {

void pumpEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TempDir::TempDir() {
    if (!m_dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

QStringList& CapturedConsole::lines() {
    static QStringList captured;
    return captured;
}

CapturedConsole::CapturedConsole() {
    // Drops lines left by an earlier capture.
    lines().clear();
    VelkarisLog::setConsoleSink([](const QString& line) { CapturedConsole::lines() << line; });
}

CapturedConsole::~CapturedConsole() { VelkarisLog::setConsoleSink(nullptr); }

} // namespace velkaris::test
