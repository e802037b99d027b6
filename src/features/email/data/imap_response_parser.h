#pragma once

// Reads the parts of IMAP responses the client needs: the status of a tagged
// or untagged status response, the numbers of a SEARCH response and the whole
// message source ("BODY[]") of a FETCH response. Values are parsed as IMAP
// writes them: atoms, quoted strings with backslash escapes, literals, NIL and
// parenthesised lists (nested at most 64 deep).

#include "features/email/data/imap_raw_response.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velkaris {

struct ImapStatus {
    QByteArray tag;    // "*" for an untagged response
    QByteArray status; // upper case: "OK", "NO", "BAD", "BYE", "PREAUTH"
    QString text;      // the human text after any "[...]" response code
};

// The items of one FETCH response that the client asks for. A literal too
// large to keep reads as none with its `...Present` flag set; an item the
// response does not carry (a flags update the server sent on its own) has
// its flag cleared.
struct ImapFetchedMessage {
    qint64 sequence = 0;
    qint64 uid = 0;   // 0 when the response names none
    qint64 size = -1; // RFC822.SIZE, -1 when the response names none
    std::optional<QByteArray> header;
    bool headerPresent = false;
    std::optional<QByteArray> body;
    bool bodyPresent = false;
};

class ImapResponseParser {
public:
    // Tag and status word of a status response; none for any other response
    // (untagged data such as "* 3 EXISTS", continuations).
    static std::optional<ImapStatus> status(const ImapRawResponse& response);
    // The numbers of "* SEARCH n n ..." in the server's order; none for any
    // other response.
    static std::optional<QList<qint64>> searchNumbers(const ImapRawResponse& response);
    // "* n FETCH (...)": the sequence number, UID, RFC822.SIZE, BODY[HEADER]
    // and BODY[]; none for any other response. Throws ImapConnectionException
    // when the list cannot be read.
    static std::optional<ImapFetchedMessage> fetchedMessage(const ImapRawResponse& response);
    // The number of a "[NAME n]" response code of an untagged OK (such as
    // UIDVALIDITY after SELECT); none for any other response.
    static std::optional<qint64> responseCodeNumber(const ImapRawResponse& response, const QByteArray& name);
    // The capabilities of an untagged CAPABILITY response or of a status
    // response whose code is "[CAPABILITY ...]", upper case; none otherwise.
    static std::optional<QList<QByteArray>> capabilities(const ImapRawResponse& response);
};

} // namespace velkaris
