#pragma once

#include <QByteArray>

namespace velkaris {

// Compares two secrets without revealing through timing where they differ.
// Different lengths are unequal (the length itself is not secret).
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

} // namespace velkaris
