#pragma once

// Shared body of the JSON targets: read the input with the record's reader;
// whatever it accepts must survive writing: once written (which may
// normalise, e.g. a version-1 record drops members only later versions
// write), reading and writing again must give an equal record and the same
// bytes.

#include "fuzz_limits.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

#include <cstdlib>

namespace velkaris::fuzz {

template <class Read, class Write>
int jsonRoundTrip(const std::uint8_t* data, std::size_t size, Read read, Write write) {
    if (size > maxJsonBytes)
        return 0;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const auto json = JsonFields::parse(text);
        if (!json.is_object())
            return 0;
        const auto first = read(json);
        const auto second = read(JsonFields::parse(write(first)));
        const QByteArray written = write(second);
        const auto third = read(JsonFields::parse(written));
        if (!(third == second) || write(third) != written)
            std::abort();
    } catch (const JsonFormatException&) {
    }
    return 0;
}

} // namespace velkaris::fuzz
