#pragma once

// A payload larger than any reader of the container accepts. Writing it would
// give a file that can never be opened again, so the writer refuses it before
// anything is compressed or written. The message is English; screens show
// their own words with both sizes.

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace velkaris {

class TarvoPayloadTooLargeException : public std::runtime_error {
public:
    TarvoPayloadTooLargeException(std::uint64_t payloadBytes, std::uint64_t limitBytes)
        : std::runtime_error(QStringLiteral("The content (%1 bytes) is larger than a file can hold (%2 bytes)")
                                 .arg(payloadBytes)
                                 .arg(limitBytes)
                                 .toStdString()),
          m_payloadBytes(payloadBytes), m_limitBytes(limitBytes) {}

    std::uint64_t payloadBytes() const { return m_payloadBytes; }
    std::uint64_t limitBytes() const { return m_limitBytes; }

private:
    std::uint64_t m_payloadBytes;
    std::uint64_t m_limitBytes;
};

} // namespace velkaris
