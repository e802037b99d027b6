// A raw message as the server delivers it, turned into a pending import:
// never crashes, gives a record only with a message id and a lower-case
// sender, and the record's stored form reads back.

#include "features/email/data/email_formatter.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velkaris::EmailFormatter;
    if (size > 256 * 1024) return 0;
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto converted = EmailFormatter::convert(raw, velkaris::Instant::fromSeconds(1700000000));
    if (!converted) return 0;
    const velkaris::PendingEmailImport& r = converted->record;
    if (r.messageId.isEmpty() || r.fromAddress.isEmpty() || r.fromAddress != r.fromAddress.toLower()) std::abort();
    if (r.source != QStringLiteral("email: ") + r.fromAddress) std::abort();
    const auto json = nlohmann::ordered_json::parse(r.toJson().toStdString());
    const auto back = velkaris::PendingEmailImport::fromJson(json);
    if (back.messageId != r.messageId || back.fromAddress != r.fromAddress) std::abort();
    return 0;
}
