#include "features/settings/domain/parsed_log_message.h"

#include <QRegularExpression>

namespace velkaris {

namespace parsed_log_message_impl {

// The blanks a log line may carry between its columns: the Unicode white
// space, spelled out so that the engine's narrower "\s" does not decide.
const QString kBlank = QStringLiteral(
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");

QRegularExpression compiled(const QString& pattern) {
    // "." spans line breaks so that a multi-line message stays whole; "\z"
    // anchors at the very end (the engine's "$" would also stop before a
    // final line feed).
    QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
    re.optimize();
    return re;
}

const QRegularExpression& logLinePattern() {
    static const QRegularExpression re =
        compiled(QStringLiteral("^\\[([^\\]]+)\\]") + kBlank + QStringLiteral("+(DBG|INF|WRN|ERR)") + kBlank +
                 QStringLiteral("+(.*)\\z"));
    return re;
}

const QRegularExpression& logContinuationPattern() {
    static const QRegularExpression re =
        compiled(QStringLiteral("^\\[([^\\]]+)\\]") + kBlank + QStringLiteral("{2,}(.*)\\z"));
    return re;
}

} // namespace parsed_log_message_impl

ParsedLogMessage parseLogMessage(const AppLogEntry& entry) {
    using namespace parsed_log_message_impl;
    const QString& line = entry.line;
    if (line.startsWith(QLatin1Char('['))) {
        const QRegularExpressionMatch m = logLinePattern().match(line);
        if (m.hasMatch()) return {m.captured(1), m.captured(2), m.captured(3)};
        const QRegularExpressionMatch c = logContinuationPattern().match(line);
        if (c.hasMatch()) return {c.captured(1), QString(), c.captured(2)};
    }
    return {entry.tag, QString::fromLatin1(logLevelMarker(entry.level)), line};
}

} // namespace velkaris
