#pragma once

// Capped in-memory buffers of formatted log lines. Nothing here touches a file.

#include "core/debug/dev_log_filter.h"
#include "shared/utils/instant.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace velkaris {

enum class LogLevel { debug, info, warn, error };

// "DBG", "INF", "WRN" or "ERR".
const char* logLevelMarker(LogLevel level);

struct AppLogEntry {
    Instant time;
    std::int64_t sequence = 0;
    QString line;
    LogLevel level = LogLevel::debug;
    QString tag;
};

class AppLogBuffer : public QObject {
    Q_OBJECT
public:
    explicit AppLogBuffer(int maxEntries = 4000, QObject* parent = nullptr);

    // The application log (4000 lines) and the verification client's (2000).
    static AppLogBuffer& instance();
    static AppLogBuffer& lumivex();

    int maxEntries() const { return m_maxEntries; }
    bool capped() const { return m_capped; }
    int size() const { return static_cast<int>(m_entries.size()); }

    void append(const QString& line, LogLevel level, const QString& tag);
    // A copy, oldest first; later appends do not change it.
    std::vector<AppLogEntry> entries() const;
    void clear();

    // Where every buffer takes an entry's time from; the system clock unless a
    // test puts a fixed one in its place (empty restores the system clock).
    static void setTimeSource(std::function<Instant()> now);

    static QString exportEntries(const std::vector<AppLogEntry>& entries);
    QString exportText() const { return exportEntries(entries()); }

    // While a painting or layout pass is under way, change notifications are
    // held back and delivered once afterwards, so listeners never run in the
    // middle of a frame and a burst of lines causes one notification.
    class FrameScope {
    public:
        FrameScope();
        ~FrameScope();
        FrameScope(const FrameScope&) = delete;
        FrameScope& operator=(const FrameScope&) = delete;
    };

Q_SIGNALS:
    // A bare "something changed"; listeners read `entries()` themselves.
    void changed();

private:
    void scheduleNotification();
    void flushPending();

    int m_maxEntries;
    std::deque<AppLogEntry> m_entries;
    bool m_capped = false;
    bool m_notificationPending = false;
};

// The entries the log viewer shows for a filter: sorted by time, then by
// sequence number.
std::vector<AppLogEntry> combineDevLogs(DevLogFilter filter);
// Whether the buffer or buffers behind the filter have dropped lines.
bool devLogsCapped(DevLogFilter filter);

// Set while developer console logging is on; read by the verification
// client's log writer.
extern bool lumivexConsoleLogging;

} // namespace velkaris
