#pragma once

// Runs a test body under another local time zone, and puts the one before
// back when it ends: local dates, midnights and clock changes follow TZ.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace velkaris::test {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
        : m_old(qgetenv("TZ")), m_hadZone(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_hadZone)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    QByteArray m_old;
    bool m_hadZone;
};

} // namespace velkaris::test
