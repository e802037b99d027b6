#pragma once

// A map of texts that keeps insertion order, as exchanged JSON objects and
// catalogs need: iteration follows the first insertion of each key, and
// setting an existing key replaces its value in place.

#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace velkaris {

class OrderedStringMap {
public:
    using Item = std::pair<QString, QString>;

    void insert(const QString& key, const QString& value) {
        const auto it = m_index.constFind(key);
        if (it != m_index.cend()) {
            m_items[static_cast<std::size_t>(*it)].second = value;
            return;
        }
        m_index.insert(key, static_cast<qsizetype>(m_items.size()));
        m_items.emplace_back(key, value);
    }
    std::optional<QString> value(const QString& key) const {
        const auto it = m_index.constFind(key);
        if (it == m_index.cend())
            return std::nullopt;
        return m_items[static_cast<std::size_t>(*it)].second;
    }
    bool contains(const QString& key) const { return m_index.contains(key); }
    qsizetype size() const { return static_cast<qsizetype>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    void reserve(qsizetype n) {
        m_items.reserve(static_cast<std::size_t>(n));
        m_index.reserve(n);
    }

    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }
    const std::vector<Item>& items() const { return m_items; }

    bool operator==(const OrderedStringMap& other) const { return m_items == other.m_items; }

private:
    std::vector<Item> m_items;
    QHash<QString, qsizetype> m_index;
};

} // namespace velkaris
