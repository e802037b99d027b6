#pragma once

// Reads the demo CSV format: comma-separated UTF-8 with RFC 4180 quoting,
// read leniently (a byte order mark, CRLF or CR line ends, blank rows and
// quotes in the middle of a field are all accepted). The first non-blank row
// names the columns; "content" is required, "title", "tags", "created_at",
// "source" and "metadata" are optional, anything else is ignored.

#include "features/settings/domain/demo_csv_row.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velkaris {

class DemoCsvParser {
public:
    // Throws DemoCsvFormatError; rows without content are left out.
    static QList<DemoCsvRow> parse(const QString& text);
    // The raw grid: rows of field texts, blank rows dropped.
    static QList<QStringList> parseCsv(const QString& text);
};

} // namespace velkaris
