#pragma once

// Human-readable sizes of files and folders.

#include <QString>

#include <cstdint>

namespace velkaris {

// "512 B", "1.5 KB", "10 KB", "2.0 MB": binary units (1 KB = 1024 bytes), no
// unit above MB, one decimal below 10 KB and for MB, halves rounded away from
// zero, and always a point as the decimal separator.
QString formatStorageSize(std::int64_t bytes);

// "1023 B", "1.0 KB", "512.0 KB", "1.0 MB": bytes below 1 KB, else KB or MB
// always with one decimal. Halves of the exact value round up (1,280 bytes
// are "1.3 KB"), never to the nearest binary double as printf would.
QString formatStorageSizeOneDecimal(std::int64_t bytes);

} // namespace velkaris
