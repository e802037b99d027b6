#pragma once

// Registration times on the proof screens: the local date as the locale
// writes the skeleton "yMMMd", then 24-hour hours and minutes.

#include "shared/utils/instant.h"

#include <QLocale>
#include <QString>

namespace velkaris {

class ProofTimeText {
public:
    static QString format(const QLocale& locale, Instant instant);
};

} // namespace velkaris
