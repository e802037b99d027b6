#pragma once

// Cuts the byte stream of an IMAP connection into complete responses: a line
// that ends with a literal announcement "{n}" (or "{n+}") is followed by n
// bytes of raw data and then by the rest of the response on further lines.
// Bytes may arrive in pieces of any size; nothing is parsed beyond framing.
//
// Memory stays bounded whatever the server sends: a literal above the size
// limit is read and dropped as it arrives (the response then holds none in
// its place), and a line longer than the line limit fails the stream.

#include "features/email/data/imap_raw_response.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace velkaris {

class ImapResponseReader {
public:
    static constexpr qint64 kDefaultMaxLiteral = qint64(64) * 1024 * 1024;
    static constexpr qint64 kDefaultMaxLine = qint64(8) * 1024 * 1024;

    explicit ImapResponseReader(qint64 maxLiteral = kDefaultMaxLiteral, qint64 maxLine = kDefaultMaxLine);

    void feed(QByteArrayView bytes);
    // The size limit for literals announced from now on (a header fetch
    // keeps less than a body fetch).
    void setMaxLiteral(qint64 maxLiteral) { m_maxLiteral = maxLiteral; }
    // Whether bytes were received that no complete response took yet.
    bool hasBufferedBytes() const { return available() > 0 || m_literalLeft >= 0 || !m_current.lines.empty(); }
    // The next complete response, or none while more bytes are needed.
    // Throws ImapConnectionException for a line above the limit.
    std::optional<ImapRawResponse> next();

    // The size announced by a line's trailing "{n}" / "{n+}", or none.
    // Sizes that do not fit 63 bits read as the largest value.
    static std::optional<qint64> literalSizeAtEnd(QByteArrayView line);

private:
    qint64 available() const { return m_buffer.size() - m_pos; }
    void compact();

    qint64 m_maxLiteral;
    qint64 m_maxLine;
    QByteArray m_buffer;
    qint64 m_pos = 0;
    ImapRawResponse m_current;
    // While inside a literal: the bytes still to come and whether they are kept.
    qint64 m_literalLeft = -1;
    bool m_keepLiteral = true;
};

} // namespace velkaris
