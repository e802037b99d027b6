/*
 * Keeps two capped in-memory logs and signals when they change. An append stamps the entry, drops
 * the oldest ones beyond the cap and emits changed() at once, or, while a FrameScope lives, holds
 * back one signal per buffer until after the outermost scope ends. combineDevLogs merges both logs
 * for display. The counters and the held-back list are plain globals without a lock, so calls must
 * not overlap between threads.
 */
#include "core/debug/app_log_buffer.h"

#include <QMetaMethod>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace velkaris {

bool lumivexConsoleLogging = false;

namespace {
// Shared by both buffers, so entries with equal times can still be put in order of arrival after a
// merge.
std::int64_t g_nextSequence = 0;
int g_frameDepth = 0;
std::vector<AppLogBuffer*> g_heldBack;
std::function<Instant()> g_logTimeSource;
} // namespace

// An empty function brings back the system clock.
void AppLogBuffer::setTimeSource(std::function<Instant()> now) { g_logTimeSource = std::move(now); }

const char* logLevelMarker(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return "DBG";
    case LogLevel::info: return "INF";
    case LogLevel::warn: return "WRN";
    case LogLevel::error: return "ERR";
    }
    return "DBG";
}

AppLogBuffer::AppLogBuffer(int maxEntries, QObject* parent) : QObject(parent), m_maxEntries(maxEntries) {}

AppLogBuffer& AppLogBuffer::instance() {
    // Never deleted, so a log call made while statics are being destroyed still finds a live
    // buffer.
    static AppLogBuffer* buffer = new AppLogBuffer(4000);
    return *buffer;
}

AppLogBuffer& AppLogBuffer::lumivex() {
    static AppLogBuffer* buffer = new AppLogBuffer(2000);
    return *buffer;
}

void AppLogBuffer::append(const QString& line, LogLevel level, const QString& tag) {
    const Instant now = g_logTimeSource ? g_logTimeSource() : Instant::systemNow();
    m_entries.push_back(AppLogEntry{now, g_nextSequence++, line, level, tag});
    while (static_cast<int>(m_entries.size()) > m_maxEntries) {
        m_entries.pop_front();
        // Stays set until clear(), as the dropped entries are gone for good.
        m_capped = true;
    }
    scheduleNotification();
}

std::vector<AppLogEntry> AppLogBuffer::entries() const { return {m_entries.begin(), m_entries.end()}; }

void AppLogBuffer::clear() {
    m_entries.clear();
    m_capped = false;
    scheduleNotification();
}

void AppLogBuffer::scheduleNotification() {
    static const QMetaMethod changedSignal = QMetaMethod::fromSignal(&AppLogBuffer::changed);
    // Without a listener nothing is remembered either; one that connects later has to read
    // entries() itself.
    if (!isSignalConnected(changedSignal)) return;
    if (g_frameDepth == 0) {
        Q_EMIT changed();
        return;
    }
    // Puts the buffer in the list once: ten appends within a frame lead to one signal.
    if (m_notificationPending) return;
    m_notificationPending = true;
    g_heldBack.push_back(this);
}

void AppLogBuffer::flushPending() {
    if (!m_notificationPending) return;
    // Reset before emitting, so that a slot which appends inside a new frame can queue another
    // signal.
    m_notificationPending = false;
    static const QMetaMethod changedSignal = QMetaMethod::fromSignal(&AppLogBuffer::changed);
    if (isSignalConnected(changedSignal)) Q_EMIT changed();
}

AppLogBuffer::FrameScope::FrameScope() { ++g_frameDepth; }

AppLogBuffer::FrameScope::~FrameScope() {
    // Scopes may nest; only the outermost one releases the signals.
    if (--g_frameDepth > 0) return;
    auto held = std::move(g_heldBack);
    g_heldBack.clear();
    // After the frame: deliver on the next turn of the event loop.
    for (AppLogBuffer* b : held) {
        // With the buffer as context object, Qt drops the call if the buffer is destroyed first.
        QTimer::singleShot(0, b, [b] { b->flushPending(); });
    }
}

// Level and tag are not written out.
QString AppLogBuffer::exportEntries(const std::vector<AppLogEntry>& entries) {
    QString out;
    for (const auto& e : entries) {
        out += e.time.toIsoLocal();
        out += QStringLiteral("  ");
        out += e.line;
        out += QLatin1Char('\n');
    }
    return out;
}

std::vector<AppLogEntry> combineDevLogs(DevLogFilter filter) {
    std::vector<AppLogEntry> out;
    if (filter != DevLogFilter::lumivex) out = AppLogBuffer::instance().entries();
    if (filter != DevLogFilter::app) {
        auto more = AppLogBuffer::lumivex().entries();
        out.insert(out.end(), more.begin(), more.end());
    }
    // At equal times, sequence 7 goes before 8 whichever buffer holds it.
    std::stable_sort(out.begin(), out.end(), [](const AppLogEntry& a, const AppLogEntry& b) {
        if (a.time != b.time) return a.time < b.time;
        return a.sequence < b.sequence;
    });
    if (filter == DevLogFilter::warnings) {
        std::erase_if(out, [](const AppLogEntry& e) { return e.level != LogLevel::warn && e.level != LogLevel::error; });
    }
    return out;
}

bool devLogsCapped(DevLogFilter filter) {
    switch (filter) {
    case DevLogFilter::app: return AppLogBuffer::instance().capped();
    case DevLogFilter::lumivex: return AppLogBuffer::lumivex().capped();
    case DevLogFilter::all:
    // Dropped entries are not tracked by level, so warnings count as capped even if only debug
    // lines were lost.
    case DevLogFilter::warnings: return AppLogBuffer::instance().capped() || AppLogBuffer::lumivex().capped();
    }
    return false;
}

} // namespace velkaris
