// A share as the native side may send it: fuzz bytes read as a channel value,
// then read into a share and formatted. Every input either fails with the
// share's own format error or gives a share within its bounds.

#include "channel_value_bytes.h"
#include "core/share/share_intent_formatter.h"
#include "core/share/share_payload.h"
#include "core/share/share_payload_format_exception.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velkaris;
    ChannelValue value = fuzz::ChannelValueReader(data, size).read();
    if (!value.isMap())
        value = ChannelValue::fromMap({{"text", value}});
    SharePayload payload;
    try {
        payload = SharePayload::fromMap(value);
    } catch (const SharePayloadFormatException&) {
        return 0;
    }
    const auto within = [](const std::optional<QString>& text, qsizetype limit) {
        return !text || (!text->isEmpty() && text->size() <= limit);
    };
    if (!within(payload.text, SharePayload::kMaxTextLength) ||
        !within(payload.subject, SharePayload::kMaxSubjectLength) ||
        !within(payload.title, SharePayload::kMaxSubjectLength) || payload.streams.size() > 20 ||
        payload.files.size() > 20)
        std::abort();
    for (const QString& stream : payload.streams) {
        if (stream.isEmpty() || stream.size() > SharePayload::kMaxTextLength)
            std::abort();
    }
    for (const SharedAttachment& file : payload.files) {
        if (file.path.isEmpty())
            std::abort();
    }
    for (const auto& [key, text] : payload.extras) {
        if (!SharePayload::allowedExtrasKeys().contains(key) || text.isEmpty() || text.size() > 4096)
            std::abort();
    }
    if (!(SharePayload::fromMap(value) == payload))
        std::abort();
    const FormattedShare formatted = ShareIntentFormatter::format(payload);
    if (formatted.tags != QLatin1String("GETEILT"))
        std::abort();
    if (payload.isEmpty() && !formatted.content.isEmpty() && payload.extras.empty())
        std::abort();
    (void)payload.dedupeFingerprint();
    return 0;
}
