#pragma once

// The to-do screens over the real entry store (an encrypted database in a
// temporary folder) and an in-memory preference store.

#include "features/home/home_data_fixture.h"

#include "core/debug/app_log_buffer.h"

namespace velkaris::test {

class TodoTest : public HomeDataTest {
protected:
    std::int64_t addTodo(const QString& content, const std::optional<QString>& title = std::nullopt,
                         QStringList tags = {QStringLiteral("TODO")}, AddEntryOptions o = {}) {
        m_clock->advanceMillis(1000);
        if (!o.createdAt)
            o.createdAt = m_clock->now();
        return syncWait(repo().addEntry(content, tags, title, o));
    }
    EntryWithTags stored(std::int64_t id) { return *syncWait(repo().getEntryWithTags(id)); }
    QString contentOf(std::int64_t id) { return stored(id).entry.content; }

    // Warnings of the application log about a to-do change that was not saved.
    static int unsavedWarnings() {
        int n = 0;
        for (const auto& e : AppLogBuffer::instance().entries())
            if (e.level == LogLevel::warn && e.tag == QLatin1String("Todo") &&
                e.line.contains("was not saved"))
                ++n;
        return n;
    }
    static int warningsTagged(const QString& tag) {
        int n = 0;
        for (const auto& e : AppLogBuffer::instance().entries())
            if (e.level == LogLevel::warn && e.tag == tag)
                ++n;
        return n;
    }
};

} // namespace velkaris::test
