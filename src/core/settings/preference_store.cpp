/*
 * Keeps typed preferences in a map in memory and mirrors them to one JSON file. The getters read
 * only the map, which open() fills once. A change updates the map and then rewrites the whole file
 * at once, unless a Burst is alive: then the store is only marked dirty, and the last Burst to end
 * queues a single write on a background thread. A direct write first waits for that queue, so
 * older content cannot replace newer.
 */
#include "core/settings/preference_store.h"

#include "core/files/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <nlohmann/json.hpp>

namespace velkaris {

using json = nlohmann::ordered_json;

PreferenceTypeError::PreferenceTypeError(const QString& key, const char* expected)
    : std::runtime_error(("preference " + key.toStdString() + " is not a " + expected)), m_key(key) {}

std::shared_ptr<PreferenceStore> PreferenceStore::open(const QString& filePath) {
    auto store = std::make_shared<PreferenceStore>();
    store->m_filePath = filePath;
    QFile file(filePath);
    // A missing file gives an empty store that keeps its path, so the first change creates the
    // file.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return store;
    const QByteArray bytes = file.readAll();
    file.close();
    // The last argument turns parse exceptions off; broken text, an empty file included, comes
    // back as a discarded value.
    json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        // Keep the damaged file for inspection rather than overwrite it silently.
        QFile::remove(filePath + ".corrupt");
        // QFile::rename does not replace an existing file, so an earlier .corrupt copy has to be
        // gone before this.
        QFile::rename(filePath, filePath + ".corrupt");
        return store;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const json& v = it.value();
        if (v.is_boolean()) {
            store->m_values[key] = v.get<bool>();
        } else if (v.is_number_integer()) {
            // The way a number is written chooses its type: 2 loads as an integer, 2.0 as a
            // double.
            store->m_values[key] = v.get<std::int64_t>();
        } else if (v.is_number_float()) {
            store->m_values[key] = v.get<double>();
        } else if (v.is_string()) {
            store->m_values[key] = QString::fromStdString(v.get<std::string>());
        } else if (v.is_array()) {
            QStringList list;
            bool ok = true;
            for (const auto& item : v) {
                if (!item.is_string()) {
                    ok = false;
                    break;
                }
                list << QString::fromStdString(item.get<std::string>());
            }
            // A list with one item that is not a string is left out whole, while an empty array
            // loads as an empty list. Nulls and nested objects match no branch and are left out
            // too.
            if (ok) store->m_values[key] = list;
        }
    }
    return store;
}

QStringList PreferenceStore::keys() const {
    QStringList out;
    for (const auto& [k, v] : m_values) out << k;
    return out;
}

// A missing key gives nothing, but a value of another type throws; `expected` only words that
// message.
template <class T>
std::optional<T> PreferenceStore::getTyped(const QString& key, const char* expected) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    throw PreferenceTypeError(key, expected);
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const { return getTyped<bool>(key, "bool"); }
std::optional<std::int64_t> PreferenceStore::getInt(const QString& key) const {
    return getTyped<std::int64_t>(key, "int");
}
std::optional<double> PreferenceStore::getDouble(const QString& key) const {
    auto it = m_values.find(key);
    // A whole number stored as an integer still reads as a double.
    if (it != m_values.end()) {
        // Converted here because getTyped<double> would throw for an integer: a stored 2 reads as
        // 2.0.
        if (const auto* i = std::get_if<std::int64_t>(&it->second)) return static_cast<double>(*i);
    }
    return getTyped<double>(key, "double");
}
std::optional<QString> PreferenceStore::getString(const QString& key) const {
    return getTyped<QString>(key, "String");
}
std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const {
    return getTyped<QStringList>(key, "List<String>");
}

// Gives the fallback both for a missing key and for a value of the wrong type; other exceptions
// pass through. The fallback is not stored.
template <class F, class T>
static T lenient(F&& read, T fallback) {
    try {
        auto v = read();
        return v ? *v : fallback;
    } catch (const PreferenceTypeError&) {
        return fallback;
    }
}

bool PreferenceStore::boolOr(const QString& key, bool fallback) const {
    return lenient([&] { return getBool(key); }, fallback);
}
std::int64_t PreferenceStore::intOr(const QString& key, std::int64_t fallback) const {
    return lenient([&] { return getInt(key); }, fallback);
}
double PreferenceStore::doubleOr(const QString& key, double fallback) const {
    return lenient([&] { return getDouble(key); }, fallback);
}
QString PreferenceStore::stringOr(const QString& key, const QString& fallback) const {
    return lenient([&] { return getString(key); }, fallback);
}
QStringList PreferenceStore::stringListOr(const QString& key, const QStringList& fallback) const {
    return lenient([&] { return getStringList(key); }, fallback);
}

namespace {

// One writer for every store, so writes reach the disk in the order they were
// made and a slower older write never lands after a newer one.
QThreadPool& preferenceWriter() {
    // Made on first use and never deleted, so no static destructor tears it down at exit.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        // The single thread is what keeps the order: with two, a later job could finish before an
        // earlier one.
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

} // namespace

// Bursts may nest, as they are counted. The store is held by reference and must outlive the burst.
PreferenceStore::Burst::Burst(PreferenceStore& store) : m_store(store) { ++m_store.m_openBursts; }

PreferenceStore::Burst::~Burst() {
    // Only the last burst to end writes, and only after a change: five set() calls inside two
    // nested bursts make one file write.
    if (--m_store.m_openBursts > 0 || !m_store.m_dirty) return;
    m_store.m_dirty = false;
    m_store.persistInBackground();
}

// The pool is shared, so this waits for the queued writes of every store, not just this one.
void PreferenceStore::flush() { preferenceWriter().waitForDone(); }

int PreferenceStore::fileWrites() const { return m_fileWrites->load(); }

// The map changes before the write, so after a false result memory holds the new value and the
// file does not. Inside a burst, true means only that the change was noted.
bool PreferenceStore::set(const QString& key, Value value) {
    m_values[key] = std::move(value);
    return persist();
}

bool PreferenceStore::remove(const QString& key) {
    // Removing an absent key changes nothing, so it succeeds without a write.
    if (m_values.erase(key) == 0) return true;
    return persist();
}

bool PreferenceStore::clear() {
    m_values.clear();
    return persist();
}

QByteArray PreferenceStore::serialized() const {
    json doc = json::object();
    for (const auto& [k, v] : m_values) {
        const std::string key = k.toStdString();
        std::visit(
            [&](const auto& x) {
                using X = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<X, QString>) {
                    doc[key] = x.toStdString();
                } else if constexpr (std::is_same_v<X, QStringList>) {
                    json arr = json::array();
                    for (const auto& s : x) arr.push_back(s.toStdString());
                    doc[key] = arr;
                } else {
                    // Booleans and numbers go into JSON as they are; only the Qt string types need
                    // converting.
                    doc[key] = x;
                }
            },
            v);
    }
    const std::string text = doc.dump(2);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

bool PreferenceStore::persist() {
    // A store without a path lives in memory only, and its changes count as successful.
    if (m_filePath.isEmpty()) return true;
    if (m_openBursts > 0) {
        m_dirty = true;
        return true;
    }
    // A burst's write still queued would otherwise land after this one.
    flush();
    const bool written = AtomicFile::write(m_filePath, serialized(), 0600);
    if (written) m_fileWrites->fetch_add(1);
    return written;
}

// The job captures the path, the text and the counter by value and never the store, so later
// changes to the map cannot alter a queued write. Its outcome shows only in fileWrites(), which
// counts successful writes.
void PreferenceStore::persistInBackground() {
    if (m_filePath.isEmpty()) return;
    // The text is taken now, on the caller's thread; the writer only writes it.
    preferenceWriter().start([path = m_filePath, bytes = serialized(), writes = m_fileWrites] {
        if (AtomicFile::write(path, bytes, 0600)) writes->fetch_add(1);
    });
}

} // namespace velkaris
