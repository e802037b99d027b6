// Character references in mail text: decoding never grows a text, leaves a
// text without "&" as it is, and needs no second pass (decoding the output of
// a text without "&" in it again changes nothing).

#include "features/email/domain/email_body_parser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velkaris::EmailBodyParser;
    if (size > 64 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString decoded = EmailBodyParser::decodeHtmlEntities(text);
    if (decoded.size() > text.size())
        std::abort();
    if (!text.contains(QLatin1Char('&')) && decoded != text)
        std::abort();
    if (!decoded.contains(QLatin1Char('&')) && EmailBodyParser::decodeHtmlEntities(decoded) != decoded)
        std::abort();
    return 0;
}
