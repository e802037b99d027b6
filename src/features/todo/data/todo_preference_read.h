#pragma once

// Reads a to-do preference leniently: a value of another type (left by an
// older or damaged store) reads as missing, so the caller's default applies,
// and the oddity is logged.

#include "core/debug/velkaris_log.h"
#include "core/settings/preference_store.h"

#include <optional>

namespace velkaris::todo_prefs {

template <class Read> auto readLenient(const QString& key, Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const PreferenceTypeError&) {
        VelkarisLog::w(QStringLiteral("Todo"),
                       QStringLiteral("Preference %1 has an unexpected type; using the default").arg(key));
        return std::nullopt;
    }
}

} // namespace velkaris::todo_prefs
