// The IMAP client's reading of server bytes: framing into responses (cut at
// arbitrary points, with a small literal limit so that dropping is reached)
// and reading statuses, capabilities, response codes, SEARCH numbers and
// FETCH items. Malformed input may only fail with the client's own
// exception, a dropped literal is never handed out, and the pieces never
// change what is framed.

#include "features/email/data/imap_exception.h"
#include "features/email/data/imap_response_parser.h"
#include "features/email/data/imap_response_reader.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<velkaris::ImapRawResponse> frame(const QByteArray& bytes, int piece, bool& failed) {
    velkaris::ImapResponseReader reader(/*maxLiteral=*/256, /*maxLine=*/4096);
    std::vector<velkaris::ImapRawResponse> out;
    try {
        for (qsizetype i = 0; i < bytes.size(); i += piece) {
            reader.feed(QByteArrayView(bytes).sliced(i, std::min<qsizetype>(piece, bytes.size() - i)));
            while (auto r = reader.next())
                out.push_back(std::move(*r));
        }
    } catch (const velkaris::ImapConnectionException&) {
        failed = true;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bool failedWhole = false;
    bool failedPieces = false;
    const auto whole = frame(bytes, int(std::max<std::size_t>(size, 1)), failedWhole);
    const auto pieces = frame(bytes, 3, failedPieces);
    if (!failedWhole && !failedPieces) {
        if (whole.size() != pieces.size()) std::abort();
        for (size_t i = 0; i < whole.size(); ++i) {
            if (whole[i].lines != pieces[i].lines || whole[i].literals != pieces[i].literals) std::abort();
        }
    }
    for (const auto& response : whole) {
        if (response.lines.size() != response.literals.size() + 1) std::abort();
        for (const auto& literal : response.literals) {
            if (literal && literal->size() > 256) std::abort();
        }
        try {
            velkaris::ImapResponseParser::status(response);
            velkaris::ImapResponseParser::searchNumbers(response);
            velkaris::ImapResponseParser::fetchedMessage(response);
            velkaris::ImapResponseParser::responseCodeNumber(response, "UIDVALIDITY");
            velkaris::ImapResponseParser::capabilities(response);
        } catch (const velkaris::ImapConnectionException&) {
        }
    }
    return 0;
}
