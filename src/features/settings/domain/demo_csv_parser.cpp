/*
 * Turns CSV text into a grid in one pass over its characters, then reads the grid as typed rows by
 * column name. parse hands the whole text to parseCsv, finds each column's position in the first
 * row kept and builds its rows from the others. Both steps throw DemoCsvFormatError on input they
 * cannot read, so a caller gets the complete list or none.
 */
#include "features/settings/domain/demo_csv_parser.h"

#include "core/tags/tag_utils.h"
#include "features/settings/domain/demo_csv_format_error.h"

#include <QRegularExpression>

namespace velkaris {

QList<QStringList> DemoCsvParser::parseCsv(const QString& input) {
    QStringView text(input);
    if (text.startsWith(QChar(0xFEFF))) text = text.mid(1);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    auto endField = [&] {
        row.append(field);
        field.clear();
    };
    auto endRow = [&] {
        endField();
        // A row made only of separators, such as ",,", counts as blank too, since each of its
        // cells trims to nothing.
        const bool blank = std::all_of(row.cbegin(), row.cend(), [](const QString& f) { return f.trimmed().isEmpty(); });
        if (!blank) rows.append(row);
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                // The text "a""b" gives a"b: the second quote of the pair is skipped here,
                // otherwise it would close the field.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field.append(c);
            }
        } else if (c == u'"') {
            inQuotes = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\r') {
            endRow();
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (c == u'\n') {
            endRow();
        } else {
            field.append(c);
        }
    }
    // Text ending in a line break leaves nothing pending, but "a," leaves one cell in the row and
    // still needs its empty last field.
    if (!field.isEmpty() || !row.isEmpty() || inQuotes) endRow();
    if (inQuotes) throw DemoCsvFormatError("Unclosed quoted field in demo CSV.");
    return rows;
}

QList<DemoCsvRow> DemoCsvParser::parse(const QString& text) {
    const QList<QStringList> rows = parseCsv(text);
    if (rows.isEmpty()) throw DemoCsvFormatError("Demo CSV is empty.");
    QStringList header;
    for (const QString& cell : rows.first()) header.append(cell.trimmed().toLower());
    // The first of two equal names counts.
    auto column = [&header](const char* name) { return header.indexOf(QString::fromLatin1(name)); };
    const int content = int(column("content"));
    if (content < 0) throw DemoCsvFormatError("Demo CSV must include a \"content\" column.");
    const int title = int(column("title"));
    const int tags = int(column("tags"));
    const int createdAt = int(column("created_at"));
    const int source = int(column("source"));
    const int metadata = int(column("metadata"));
    static const QRegularExpression tagSeparators(QStringLiteral("[,|]"));

    QList<DemoCsvRow> out;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList& fields = rows[i];
        // An absent column has index -1 and a short row ends early; both read as an empty text.
        auto at = [&fields](int index) { return index >= 0 && index < fields.size() ? fields[index].trimmed() : QString(); };
        DemoCsvRow row;
        row.content = at(content);
        if (row.content.isEmpty()) continue;
        const QString t = at(title);
        if (!t.isEmpty()) row.title = t;
        row.tags = TagUtils::normalizeAll(at(tags).split(tagSeparators));
        const QString created = at(createdAt);
        if (!created.isEmpty()) {
            row.createdAt = Instant::parseIso(created);
            if (!row.createdAt) {
                // The number counts grid rows after the header: rows skipped for lack of content
                // are included, blank rows are not.
                throw DemoCsvFormatError(
                    QStringLiteral("Invalid created_at on data row %1: \"%2\"").arg(i).arg(created).toStdString());
            }
        }
        row.source = at(source);
        row.metadata = at(metadata);
        out.append(row);
    }
    return out;
}

} // namespace velkaris
