#pragma once

#include <QString>

#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace velkaris::test {

inline QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace velkaris::test
