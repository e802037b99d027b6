#pragma once

// The colours of the four age buckets in the tag charts: light for today,
// darker the older the entries.

#include "features/home/domain/tag_age_breakdown.h"

#include <QColor>

namespace velkaris {

struct TagAgePalette {
    QColor today;
    QColor week;
    QColor month;
    QColor rest;

    QColor of(TagAgeBucket bucket) const {
        switch (bucket) {
        case TagAgeBucket::today:
            return today;
        case TagAgeBucket::week:
            return week;
        case TagAgeBucket::month:
            return month;
        case TagAgeBucket::rest:
            return rest;
        }
        return rest;
    }

    static TagAgePalette standard() {
        QColor month(0xB0, 0x7D, 0x12);
        month.setAlphaF(0.92f);
        return {QColor(0xF2, 0xC4, 0x5A), QColor(0xE3, 0xA5, 0x2E), month, QColor(0x8B, 0x64, 0x10)};
    }
};

} // namespace velkaris
