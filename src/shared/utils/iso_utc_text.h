#pragma once

// The UTC ISO-8601 text of an instant as every serialised form writes it:
// "2024-03-05T14:07:09.120Z", with three more digits of microseconds only when
// they are not zero (".120005Z"). Years run on the proleptic Gregorian calendar
// with a year 0; years -9999..9999 have four digits (a minus sign before
// negative ones), others a sign and six digits ("+012345", "-012345").
// For years 1..9999 this is the same text as Instant::toIsoUtc().

#include "shared/utils/instant.h"

#include <QString>

namespace velkaris {

class IsoUtcText {
public:
    static QString format(Instant t);
};

} // namespace velkaris
