/*
 * Fills a fixed English prompt with the caller's wishes. Each wish is first trimmed or replaced by
 * a default, then stored under the name its placeholder carries in the template lines. The lines
 * are copied one after another, with the placeholders swapped on the way, into one text in which
 * every line ends with a line feed.
 */
#include "features/settings/domain/demo_csv_prompt_builder.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace velkaris {

using namespace Qt::StringLiterals;

QString DemoCsvPromptBuilder::build(const DemoCsvPromptParams& p) {
    // A text of blanks only counts as not given; any other loses its outer blanks but keeps line
    // breaks inside it.
    auto orDefault = [](const QString& value, const QString& fallback) {
        const QString t = value.trimmed();
        return t.isEmpty() ? fallback : t;
    };
    const QString themes = orDefault(p.themes, u"personal life, work, research, tasks, and product/QA notes"_s);
    const QString language = orDefault(p.language, u"mixed"_s);
    const QString audience = orDefault(p.audience, u"Play Store screenshots / QA"_s);
    const QString tone = orDefault(p.tone, u"calm professional with everyday personal notes"_s);
    const QString focusTags = orDefault(p.focusTags, u"(derive sensible uppercase tags from the themes)"_s);
    // Zero and negative counts both become 12, so the prompt never asks for fewer than one row.
    const QString count = QString::number(p.count > 0 ? p.count : kDefaultCount);
    // Built once and shared by later calls, so nothing that depends on the parameters may be
    // written into these lines; such parts stand as {name}. The column names in the header line
    // have to agree with those DemoCsvParser::parse looks up, or the answer would lose columns on
    // import.
    static const QStringList kLines{
        u"You are generating a **Velkaris demo CSV** for a local-first notes app (entries + tags, optional mindmap / word cloud screenshots)."_s,
        u""_s,
        u"## Output rules (strict)"_s,
        u""_s,
        u"1. Output **only** a single CSV document — no markdown fences, no commentary before/after."_s,
        u"2. First line must be exactly this header:"_s,
        u""_s,
        u"title,content,tags,created_at,source,metadata"_s,
        u""_s,
        u"3. Use RFC 4180 CSV:"_s,
        u"   - Comma separators"_s,
        u"   - Wrap any field that contains commas, quotes, or newlines in double quotes"_s,
        u"   - Escape quotes inside fields as \"\""_s,
        u"4. Columns:"_s,
        u"   - title — short human title (can be empty)"_s,
        u"   - content — required; 2–12 lines of realistic note text; markdown (##, lists, checkboxes) is welcome"_s,
        u"   - tags — 1–4 tags separated by | (preferred) or ,; uppercase words; no spaces inside a tag (use PROJECT_X not Project X)"_s,
        u"   - created_at — ISO-8601 UTC, e.g. 2026-03-15T10:00:00Z; spread dates over 2–6 weeks so timelines look natural"_s,
        u"   - source — optional URL or empty"_s,
        u"   - metadata — usually empty"_s,
        u"5. Create exactly {count} data rows. Never leave content empty."_s,
        u"6. Themes / topics to cover (mix them across rows so tag clusters appear in the mindmap):"_s,
        u"{themes}"_s,
        u"7. Do **not** invent secrets, real private emails, phone numbers, or wallet keys."_s,
        u"8. Do **not** add a DEMO tag — the app adds that automatically on import."_s,
        u"9. Language: {language}"_s,
        u""_s,
        u"## Example row shape"_s,
        u""_s,
        u"\"Quarterly planning\",\"## Goals"_s,
        u"- Ship Android release"_s,
        u"- Polish gestures"_s,
        u""_s,
        u"Notes from sync.\",\"WORK|PLANNING\",2026-03-10T09:15:00Z,,"_s,
        u""_s,
        u"## Your brief"_s,
        u""_s,
        u"Audience: {audience}"_s,
        u"Tone: {tone}"_s,
        u"Focus tags to emphasize: {focusTags}"_s,
        u"Number of entries: {count}"_s,
        u"Language: {language}"_s,
        u""_s,
        u"Generate the CSV now."_s};
    // The keys must match the template's names exactly, including case, as in focusTags.
    const QHash<QString, QString> values{{u"count"_s, count},         {u"themes"_s, themes},
                                         {u"language"_s, language},   {u"audience"_s, audience},
                                         {u"tone"_s, tone},           {u"focusTags"_s, focusTags}};
    // One pass, so that a typed value that looks like a placeholder stays as typed.
    static const QRegularExpression placeholder(u"\\{(\\w+)\\}"_s);
    QString out;
    for (const QString& line : kLines) {
        // End of the part of the line already copied. For "9. Language: {language}" the match
        // spans 13 to 23, so the first 13 characters are copied, then the value, and at becomes
        // 23.
        qsizetype at = 0;
        for (auto it = placeholder.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(line).mid(at, m.capturedStart() - at);
            // A name without a value falls back to the whole match, so its braces stay in the
            // prompt.
            out += values.value(m.captured(1), m.captured(0));
            at = m.capturedEnd();
        }
        out += QStringView(line).mid(at);
        out += u'\n';
    }
    return out;
}

} // namespace velkaris
