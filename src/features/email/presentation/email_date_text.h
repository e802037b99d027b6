#pragma once

// Dates of the e-mail screens: the local date as the locale writes the
// skeleton "yMMMd", then hours and minutes in 24-hour form (skeleton "Hm").

#include "shared/utils/instant.h"

#include <QLocale>
#include <QString>

namespace velkaris {

class EmailDateText {
public:
    static QString format(const QLocale& locale, Instant instant);
};

} // namespace velkaris
