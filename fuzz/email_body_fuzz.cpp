// An e-mail body and subject as a mailbox may hold them. The first byte picks
// how the rest is read (odd: UTF-16 code units, which reach unpaired
// surrogates; even: UTF-8); a zero code unit parts the subject from the body.
// Every input gives a result, no pattern gives up on the way, and a cleaned
// subject stays as it is when cleaned again.

#include "features/email/domain/email_body_parser.h"

#include <cstdlib>

namespace {

int engineFailures() {
    int failures = 0;
    for (const velkaris::EcmaRegex* pattern : velkaris::EmailBodyParser::allPatterns())
        failures += pattern->engineFailures();
    return failures;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velkaris::EmailBodyParser;
    if (size == 0 || size > 64 * 1024)
        return 0;
    QString input;
    if (data[0] & 1) {
        input.resize(static_cast<qsizetype>((size - 1) / 2));
        for (qsizetype i = 0; i < input.size(); ++i)
            input[i] = QChar(static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8)));
    } else {
        input = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    }
    const qsizetype cut = input.indexOf(QChar(0));
    const QString subject = cut < 0 ? QString() : input.left(cut);
    const QString body = cut < 0 ? input : input.mid(cut + 1);

    const int before = engineFailures();
    const velkaris::ParsedEmailContent parsed = EmailBodyParser::parse(body, subject);
    const QString content = EmailBodyParser::resolveEntryContent(parsed.body, body, parsed.subject);
    (void)EmailBodyParser::isBotchedHeaderOutput(content);
    if (EmailBodyParser::cleanSubject(parsed.subject) != parsed.subject)
        std::abort();
    if (engineFailures() != before)
        std::abort();
    return 0;
}
