#pragma once

// The key-value preference store: small typed values kept in one JSON file that
// is replaced atomically on every write, so an interrupted write never loses
// the previous file.

#include "core/di/provider_container.h"

#include <QString>
#include <QStringList>

#include <atomic>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <variant>

namespace velkaris {

// Reading a key whose stored value has another type.
class PreferenceTypeError : public std::runtime_error {
public:
    PreferenceTypeError(const QString& key, const char* expected);
    const QString& key() const { return m_key; }

private:
    QString m_key;
};

class PreferenceStore {
public:
    using Value = std::variant<bool, std::int64_t, double, QString, QStringList>;

    // A store kept in memory only (tests).
    PreferenceStore() = default;
    // Opens the store backed by `filePath`; a missing or unreadable file gives
    // an empty store (the damaged file is kept beside it as "*.corrupt").
    static std::shared_ptr<PreferenceStore> open(const QString& filePath);

    bool contains(const QString& key) const { return m_values.count(key) != 0; }
    QStringList keys() const;

    // Strict reads: empty when absent, PreferenceTypeError on a wrong type.
    std::optional<bool> getBool(const QString& key) const;
    std::optional<std::int64_t> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    // Lenient reads: the fallback when absent or of another type.
    bool boolOr(const QString& key, bool fallback) const;
    std::int64_t intOr(const QString& key, std::int64_t fallback) const;
    double doubleOr(const QString& key, double fallback) const;
    QString stringOr(const QString& key, const QString& fallback) const;
    QStringList stringListOr(const QString& key, const QStringList& fallback) const;

    // Writes return whether the file was written; the value is kept in memory
    // either way for the rest of the run.
    bool setBool(const QString& key, bool value) { return set(key, value); }
    bool setInt(const QString& key, std::int64_t value) { return set(key, value); }
    bool setDouble(const QString& key, double value) { return set(key, value); }
    bool setString(const QString& key, const QString& value) { return set(key, value); }
    bool setStringList(const QString& key, const QStringList& value) { return set(key, value); }
    bool remove(const QString& key);
    bool clear();

    QString filePath() const { return m_filePath; }

    // Groups the writes made while it is alive into one file write, done by a
    // background writer when the last open burst ends: a window save changes
    // four keys, and four whole-file rewrites with their flushes to disk would
    // stall the interface. Inside a burst the setters keep the value and
    // return true; a failed background write keeps the previous file.
    class Burst {
    public:
        explicit Burst(PreferenceStore& store);
        ~Burst();
        Burst(const Burst&) = delete;
        Burst& operator=(const Burst&) = delete;

    private:
        PreferenceStore& m_store;
    };

    // Waits until every background write has reached the file.
    void flush();
    // Whole-file writes since the store was opened (diagnostics and tests).
    int fileWrites() const;

private:
    bool set(const QString& key, Value value);
    bool persist();
    // The file's text for the current values.
    QByteArray serialized() const;
    void persistInBackground();
    template <class T>
    std::optional<T> getTyped(const QString& key, const char* expected) const;

    QString m_filePath;
    std::map<QString, Value> m_values;
    int m_openBursts = 0;
    bool m_dirty = false;
    // Shared with the background writer, which may outlive a write's caller.
    std::shared_ptr<std::atomic<int>> m_fileWrites = std::make_shared<std::atomic<int>>(0);
};

// Bound by `main` to the opened store; the one override the container gets.
inline const Provider<PreferenceStore> sharedPreferencesProvider{
    "sharedPreferencesProvider", [](Ref&) -> std::shared_ptr<PreferenceStore> {
        throw UnimplementedProviderError("sharedPreferencesProvider must be overridden in main()");
    }};

} // namespace velkaris
