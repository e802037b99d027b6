#pragma once

// A set of texts that keeps insertion order; adding a member again changes
// nothing.

#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace velkaris {

class OrderedStringSet {
public:
    OrderedStringSet() = default;
    OrderedStringSet(std::initializer_list<QString> items) {
        for (const QString& s : items)
            insert(s);
    }

    // True when the text was not a member yet.
    bool insert(const QString& text) {
        if (m_members.contains(text))
            return false;
        m_members.insert(text);
        m_order.append(text);
        return true;
    }
    bool contains(const QString& text) const { return m_members.contains(text); }
    qsizetype size() const { return m_order.size(); }
    bool isEmpty() const { return m_order.isEmpty(); }
    void reserve(qsizetype n) {
        m_order.reserve(n);
        m_members.reserve(n);
    }

    auto begin() const { return m_order.cbegin(); }
    auto end() const { return m_order.cend(); }
    // The members in insertion order.
    const QStringList& toList() const { return m_order; }

    bool operator==(const OrderedStringSet& other) const { return m_order == other.m_order; }

private:
    QStringList m_order;
    QSet<QString> m_members;
};

} // namespace velkaris
