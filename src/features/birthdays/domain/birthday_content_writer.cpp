/*
 * Chooses the entry for a new birthday and works out that entry's new text and metadata; storing
 * them is left to the caller. Both steps read entries through BirthdayLineParser, so counting,
 * group matching and rewriting follow the rules by which birthdays are read. The new text is built
 * from the part before the metadata divider, line by line, and the rest is put back behind it.
 */
#include "features/birthdays/domain/birthday_content_writer.h"

#include "core/entry/metadata_block.h"
#include "features/birthdays/domain/birthday_line_parser.h"
#include "shared/utils/unicode_trim.h"

namespace velkaris {

namespace birthday_content_writer_detail {

bool bcwIsDivider(const QString& line) {
    const QStringView t = UnicodeTrim::trimmedView(line);
    return t == MetadataBlock::germanSeparator() || t == MetadataBlock::englishSeparator();
}

// Applies the same two tests as the parser's own candidate lines, so the append step rewrites no
// line that the reader would skip.
bool bcwIsCandidate(const QString& line) {
    const QString t = UnicodeTrim::trimmed(line);
    return !t.isEmpty() && !BirthdayLineParser::isSkippableBirthdayLine(t);
}

// The birth date is dereferenced unchecked: callers pass only people with a date.
QString bcwCanonical(const BirthdayContentLine& line) {
    return BirthdayContentWriter::formatBirthdayContentLine(line.name, *line.birthDate, line.category);
}

// One entry is the better target when it holds more dated birthdays, then
// when it is older, then by the smaller id: the list a person keeps growing
// wins over a stray one-line entry.
bool bcwBetter(const EntryWithTags& a, int aCount, const EntryWithTags& b, int bCount) {
    if (aCount != bCount)
        return aCount > bCount;
    if (a.entry.createdAt != b.entry.createdAt)
        return a.entry.createdAt < b.entry.createdAt;
    // With distinct ids this settles every tie, so the choice does not depend on the order of the
    // list.
    return a.entry.id < b.entry.id;
}

} // namespace birthday_content_writer_detail

namespace bcw = birthday_content_writer_detail;

// The parser's unescape pattern covers every character of this set, the backslash included; a
// character added here has to be added there too, or its backslash would stay in the name that is
// read back.
QString BirthdayContentWriter::escapeBirthdayMarkdownText(const QString& text) {
    static const QString markup = QStringLiteral("\\`*_{}[]()#+!|>");
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (markup.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString BirthdayContentWriter::formatBirthdayContentLine(const QString& name, const QDate& birthDate,
                                                         const std::optional<QString>& category) {
    // The arg calls bind to the date pattern alone, so a "%1" inside a name is not taken for a
    // placeholder. Day and month are padded to two digits: 7 March 1990 gives "07.03.1990".
    QString line = QStringLiteral("- ") + escapeBirthdayMarkdownText(UnicodeTrim::trimmed(name)) +
                   QStringLiteral(", ") + QStringLiteral("%1.%2.%3")
                                              .arg(birthDate.day(), 2, 10, QLatin1Char('0'))
                                              .arg(birthDate.month(), 2, 10, QLatin1Char('0'))
                                              .arg(birthDate.year());
    const QString group = UnicodeTrim::trimmed(category.value_or(QString()));
    if (!group.isEmpty())
        line += QStringLiteral(", ") + escapeBirthdayMarkdownText(group);
    return line;
}

// Serves comparison only: " Family" and "family" count as one group, while the written line keeps
// the spelling given.
std::optional<QString> BirthdayContentWriter::normalizedBirthdayCategory(const std::optional<QString>& category) {
    const QString t = UnicodeTrim::trimmed(category.value_or(QString())).toLower();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// Counts what the parser finds in the whole entry, so a birthday known only from the title and a
// lone date, or from the metadata, counts as well; a name without a date does not.
int BirthdayContentWriter::birthdayCount(const EntryWithTags& entry) {
    int count = 0;
    for (const auto& line : BirthdayLineParser::parseBirthdayContentLines(BirthdayLineParser::fieldsOf(entry.entry)))
        count += line.birthDate ? 1 : 0;
    return count;
}

std::optional<std::size_t> BirthdayContentWriter::selectBirthdayTargetEntry(const std::vector<EntryWithTags>& entries,
                                                                            const std::optional<QString>& category) {
    if (entries.empty())
        return std::nullopt;
    // A single entry is taken whatever groups it holds.
    if (entries.size() == 1)
        return 0;
    std::vector<std::size_t> pool;
    if (const auto wanted = normalizedBirthdayCategory(category)) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto lines =
                BirthdayLineParser::parseBirthdayContentLines(BirthdayLineParser::fieldsOf(entries[i].entry));
            for (const auto& line : lines) {
                if (normalizedBirthdayCategory(line.category) == wanted) {
                    pool.push_back(i);
                    // One matching line is enough; stopping here keeps an entry from entering the
                    // pool twice.
                    break;
                }
            }
        }
    }
    // No group was given, or no entry has it yet: all entries compete.
    if (pool.empty()) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            pool.push_back(i);
    }
    std::size_t best = pool.front();
    int bestCount = birthdayCount(entries[best]);
    // With counts 3, 5 and 5, the first 5 replaces the 3, and the second 5 wins only if its entry
    // is older or, at equal age, has the smaller id.
    for (std::size_t k = 1; k < pool.size(); ++k) {
        const std::size_t i = pool[k];
        const int count = birthdayCount(entries[i]);
        if (bcw::bcwBetter(entries[i], count, entries[best], bestCount)) {
            best = i;
            bestCount = count;
        }
    }
    return best;
}

QStringList BirthdayContentWriter::existingBirthdayContentLines(const EntryWithTags& entry) {
    QStringList out;
    for (const auto& line : BirthdayLineParser::parseBirthdayContentLines(BirthdayLineParser::fieldsOf(entry.entry))) {
        if (line.birthDate)
            out << bcw::bcwCanonical(line);
    }
    return out;
}

// Lines are trimmed for the test only, so an indented "birthDate=" line goes too. "a=1",
// "birthDate=1990-03-07", "b=2" leaves "a=1", "b=2".
QString BirthdayContentWriter::clearBirthDate(const QString& metadata) {
    QStringList kept;
    for (const QString& line : metadata.split(QLatin1Char('\n'))) {
        if (!UnicodeTrim::trimmed(line).startsWith(QLatin1String("birthDate=")))
            kept << line;
    }
    return UnicodeTrim::trimmed(kept.join(QLatin1Char('\n')));
}

BirthdayContentWriter::ContentAndMetadata
BirthdayContentWriter::birthdayContentAfterAppend(const EntryWithTags& entry, const QString& name,
                                                  const QDate& birthDate, const std::optional<QString>& category) {
    const Entry& row = entry.entry;
    const QString newLine = formatBirthdayContentLine(name, birthDate, category);
    ContentAndMetadata result;
    result.metadata = clearBirthDate(row.metadata);

    // A blank text, whatever its blank lines, becomes just the birthdays.
    if (UnicodeTrim::trimmed(row.content).isEmpty()) {
        // Reads the untouched entry, not the cleared metadata above, so a birthday held in
        // "birthDate=" is still found. Title "Anna" with birthDate=1990-03-07 gives "- Anna,
        // 07.03.1990", followed by the new line.
        QStringList lines = existingBirthdayContentLines(entry);
        lines << newLine;
        result.content = lines.join(QLatin1Char('\n'));
        return result;
    }

    const QStringList source = row.content.split(QLatin1Char('\n'));
    // Index of the first divider line, or the number of lines when there is none. Everything from
    // it on is left unread and copied back at the end.
    qsizetype divider = 0;
    while (divider < source.size() && !bcw::bcwIsDivider(source[divider]))
        ++divider;

    // Lines keep their own line end: a carriage return of a Windows text
    // goes with every line written in place of that one.
    QStringList out;
    // Both anchor and lastCandidate index `out`, not `source`: one source line can become several,
    // after which the two no longer run in step.
    qsizetype anchor = -1;
    qsizetype candidates = 0;
    qsizetype lastCandidate = -1;
    for (qsizetype i = 0; i < divider; ++i) {
        const QString& raw = source[i];
        if (!bcw::bcwIsCandidate(raw)) {
            out << raw;
            continue;
        }
        ++candidates;
        const auto people = BirthdayLineParser::extractBirthdayLines(UnicodeTrim::trimmed(raw));
        if (people.empty()) {
            lastCandidate = out.size();
            out << raw;
            continue;
        }
        const QString end = raw.endsWith(QLatin1Char('\r')) ? QStringLiteral("\r") : QString();
        // "Anna 15.03.1990 Bob 02.04.1985" becomes two lines here, and the anchor then points at
        // Bob's.
        for (const auto& person : people)
            out << bcw::bcwCanonical(person) + end;
        anchor = out.size() - 1;
    }

    // Where the body ends: after its last non-blank line.
    auto endOfBody = [&out] {
        qsizetype at = out.size();
        while (at > 0 && UnicodeTrim::trimmed(out[at - 1]).isEmpty())
            --at;
        return at;
    };

    if (anchor < 0) {
        // No line of the body names a dated birthday: the entry's one
        // birthday, if any, came from the title or the metadata.
        const auto parsed = BirthdayLineParser::parseBirthdayContentLines(BirthdayLineParser::fieldsOf(row));
        if (parsed.size() == 1 && parsed.front().birthDate) {
            const QString canonical = bcw::bcwCanonical(parsed.front());
            // The only candidate line is itself a date and a title supplies the name: title "Anna"
            // over "07.03.1990" turns that line into "- Anna, 07.03.1990". Without this case the
            // bare date would remain beside the new line.
            const bool loneDate = candidates == 1 && lastCandidate >= 0 &&
                                  !UnicodeTrim::trimmed(row.title.value_or(QString())).isEmpty() &&
                                  BirthdayLineParser::parseFlexibleDate(UnicodeTrim::trimmed(out[lastCandidate]));
            if (loneDate) {
                const QString end = out[lastCandidate].endsWith(QLatin1Char('\r')) ? QStringLiteral("\r") : QString();
                out[lastCandidate] = canonical + end;
                anchor = lastCandidate;
            } else {
                // The date came from metadata, so its birthday gets a line of its own ahead of any
                // closing blank lines, and the new one follows it.
                anchor = endOfBody();
                out.insert(anchor, canonical);
            }
        }
    }

    // Without an anchor the new line goes after the last non-blank line, or first when the body is
    // blank.
    const qsizetype at = anchor >= 0 ? anchor + 1 : endOfBody();
    const QString end = anchor >= 0 && out[anchor].endsWith(QLatin1Char('\r')) ? QStringLiteral("\r") : QString();
    out.insert(at, newLine + end);
    // The divider and all that follows go back unchanged, after the insertions, so the new line
    // stays within the body.
    for (qsizetype i = divider; i < source.size(); ++i)
        out << source[i];
    result.content = out.join(QLatin1Char('\n'));
    return result;
}

} // namespace velkaris
