#pragma once

// Short lists of texts for the tag tests, written as UTF-8 literals.

#include <QStringList>

#include <initializer_list>

inline QStringList L(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items)
        out.append(QString::fromUtf8(s));
    return out;
}
