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

struct ImapFetchedBody {
    qint64 sequence = 0;
    // The message source; none when the server's literal was too large to
    // keep. `present` is false for a FETCH without a whole body (a flags
    // update the server sent on its own).
    std::optional<QByteArray> body;
    bool present = false;
};

class ImapResponseParser {
public:
    // Tag and status word of a status response; none for any other response
    // (untagged data such as "* 3 EXISTS", continuations).
    static std::optional<ImapStatus> status(const ImapRawResponse& response);
    // The numbers of "* SEARCH n n ..." in the server's order; none for any
    // other response.
    static std::optional<QList<qint64>> searchNumbers(const ImapRawResponse& response);
    // "* n FETCH (...)": the sequence number and the value of BODY[]; none
    // for any other response. Throws ImapConnectionException when the list
    // cannot be read.
    static std::optional<ImapFetchedBody> fetchedBody(const ImapRawResponse& response);
};

} // namespace velkaris
