/*
 * Feeds bodies of about a million characters through the mail body parser and checks that its
 * regular expressions cope with them. Each named case goes through parse and then
 * resolveEntryContent, while the failure counters of the parser's patterns are summed before and
 * after. A case passes when some content comes out and that sum has not moved.
 */
#include "features/email/domain/email_body_parser.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

int engineFailures() {
    int failures = 0;
    for (const EcmaRegex* pattern : EmailBodyParser::allPatterns())
        failures += pattern->engineFailures();
    return failures;
}

// Stops at the first size of at least 1,000,000, so the result ends on a whole unit and may run
// over by less than one. An empty unit would loop forever.
QString megabyteOf(const QString& unit) {
    QString out;
    while (out.size() < 1'000'000)
        out += unit;
    return out;
}

struct LargeCase {
    const char* name;
    QString body;
};
// Failure output then shows the case name instead of a body of a million characters.
void PrintTo(const LargeCase& c, std::ostream* os) {
    *os << c.name;
}

class LargeBodies : public ::testing::TestWithParam<LargeCase> {};

// Each body is parsed, resolved and read for its header summary; no pattern
// may give up on the way, or a rule would silently not apply.
TEST_P(LargeBodies, ParseWithoutEngineFailures) {
    // The patterns are shared by all cases, so the test compares against this starting value
    // instead of zero; a failure counted earlier does not fail this case too.
    const int before = engineFailures();
    const QString& body = GetParam().body;
    const ParsedEmailContent parsed = EmailBodyParser::parse(body, QStringLiteral("Fwd: big"));
    const QString content = EmailBodyParser::resolveEntryContent(parsed.body, body, parsed.subject);
    EXPECT_FALSE(content.isEmpty());
    EXPECT_EQ(engineFailures(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LargeBodies,
    ::testing::Values(
        LargeCase{"Blanks",
                  QStringLiteral("start") + QString(1'000'000, QLatin1Char(' ')) + QStringLiteral("x\nend")},
        LargeCase{"BlanksAndTabsPerLine",
                  megabyteOf(QStringLiteral("a") + QString(5000, QLatin1Char('\t')) +
                             QString(5000, QLatin1Char(' ')) + QStringLiteral("b\n"))},
        LargeCase{"Dashes",
                  QStringLiteral("top\n") + QString(1'000'000, QLatin1Char('-')) + QStringLiteral("\nend")},
        LargeCase{"DashedLines",
                  megabyteOf(QString(2000, QLatin1Char('-')) + QStringLiteral(" Forwarded message\n"))},
        LargeCase{"NestedQuotes", megabyteOf(QStringLiteral("> > > > > > > > > > quoted text\n"))},
        LargeCase{"DeepQuoteLine", QStringLiteral("> ").repeated(500'000)},
        LargeCase{
            "ChainOfForwards",
            megabyteOf(QStringLiteral("Comment\n\n---------- Forwarded message ---------\nFrom: A <a@b.de>\n"
                                      "Date: Mon\nSubject: Re: x\n\nText line\n\n"))},
        LargeCase{"OneLongWordLine",
                  QStringLiteral("Main ") + QStringLiteral("ab ").repeated(300'000) + QStringLiteral("12")},
        LargeCase{"LongAddressLikeRun", QString(1'000'000, QLatin1Char('a')) + QStringLiteral("@b")},
        LargeCase{"OnWroteWithoutEnd", QStringLiteral("On ") + QStringLiteral("x ").repeated(500'000)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkaris
