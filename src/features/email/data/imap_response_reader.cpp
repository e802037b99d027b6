/*
 * Frames a byte stream into responses: feed() adds bytes as they arrive, and next() is called
 * until it gives none. A response may be spread over many feeds, so the partly built one, the read
 * position and the literal countdown persist between calls. The countdown doubles as the mode: -1
 * means a line is being read, 0 or more means a literal is.
 */
#include "features/email/data/imap_response_reader.h"

#include "features/email/data/imap_exception.h"

#include <limits>

namespace velkaris {

ImapResponseReader::ImapResponseReader(qint64 maxLiteral, qint64 maxLine)
    : m_maxLiteral(maxLiteral), m_maxLine(maxLine) {}

void ImapResponseReader::feed(QByteArrayView bytes) {
    if (m_literalLeft > 0 && !m_keepLiteral) {
        // Dropped at once: a huge literal never sits in memory.
        const qint64 skip = std::min<qint64>(m_literalLeft, bytes.size());
        // next() has used up the buffer before it leaves a dropped literal open, so these bytes
        // continue that literal. With 100 left and 160 arriving, 60 are buffered, and the
        // countdown stops at 0, not -1, for next() to close the literal.
        m_literalLeft -= skip;
        bytes = bytes.sliced(skip);
    }
    m_buffer.append(bytes.data(), bytes.size());
}

void ImapResponseReader::compact() {
    // Removing the front moves the remaining bytes, so it waits until the buffer is used up or
    // more than 65536 bytes are spent.
    if (m_pos > 0 && (m_pos >= m_buffer.size() || m_pos > 65536)) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
}

std::optional<qint64> ImapResponseReader::literalSizeAtEnd(QByteArrayView line) {
    if (!line.endsWith('}')) return std::nullopt;
    qsizetype end = line.size() - 1;
    if (end > 0 && line.at(end - 1) == '+') --end;
    qsizetype open = end - 1;
    while (open >= 0 && line.at(open) >= '0' && line.at(open) <= '9')
        --open;
    if (open < 0 || line.at(open) != '{' || open == end - 1) return std::nullopt;
    qint64 size = 0;
    for (qsizetype i = open + 1; i < end; ++i) {
        const int digit = line.at(i) - '0';
        // Checked before the multiplication, which could otherwise overflow.
        if (size > (std::numeric_limits<qint64>::max() - digit) / 10) return std::numeric_limits<qint64>::max();
        size = size * 10 + digit;
    }
    return size;
}

std::optional<ImapRawResponse> ImapResponseReader::next() {
    for (;;) {
        if (m_literalLeft >= 0) {
            if (m_keepLiteral) {
                if (available() < m_literalLeft) return std::nullopt;
                m_current.literals.push_back(m_buffer.mid(m_pos, m_literalLeft));
                m_pos += m_literalLeft;
            } else {
                const qint64 skip = std::min(m_literalLeft, available());
                m_pos += skip;
                m_literalLeft -= skip;
                if (m_literalLeft > 0) {
                    compact();
                    return std::nullopt;
                }
                m_current.literals.push_back(std::nullopt);
            }
            m_literalLeft = -1;
            continue;
        }
        const qsizetype lf = m_buffer.indexOf('\n', m_pos);
        if (lf < 0) {
            // Checked without a line end too, or an endless line would grow the buffer.
            if (available() > m_maxLine) throw ImapConnectionException(QStringLiteral("IMAP response line too long"));
            compact();
            return std::nullopt;
        }
        if (lf - m_pos > m_maxLine) throw ImapConnectionException(QStringLiteral("IMAP response line too long"));
        qsizetype end = lf;
        if (end > m_pos && m_buffer.at(end - 1) == '\r') --end;
        QByteArray line = m_buffer.mid(m_pos, end - m_pos);
        m_pos = lf + 1;
        const std::optional<qint64> literal = literalSizeAtEnd(line);
        m_current.lines.push_back(std::move(line));
        if (literal) {
            m_literalLeft = *literal;
            // Decided once, at the announcement: a later setMaxLiteral() does not change a literal
            // already under way.
            m_keepLiteral = *literal <= m_maxLiteral;
            continue;
        }
        ImapRawResponse done = std::move(m_current);
        m_current = ImapRawResponse();
        compact();
        return done;
    }
}

} // namespace velkaris
