/*
 * Runs ImapResponseReader and ImapResponseParser together over canned bytes. The reader cuts the
 * stream into responses made of lines and literals, and the parser's static functions turn one
 * such response into a fetched message, search numbers, a status or capabilities. Bytes go in
 * through feed and finished responses come out of next, so a test feeds before it reads. The cases
 * vary the piece size, exceed the limits and send broken text, which has to end in an
 * ImapConnectionException.
 */
#include "features/email/data/imap_exception.h"
#include "features/email/data/imap_response_parser.h"
#include "features/email/data/imap_response_reader.h"

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

// Drains next after each piece, because one piece can complete several responses. An empty result
// ends the inner loop until more bytes are fed.
std::vector<ImapRawResponse> readAll(ImapResponseReader& reader, const QByteArray& bytes, int pieceSize) {
    std::vector<ImapRawResponse> out;
    for (qsizetype i = 0; i < bytes.size(); i += pieceSize) {
        // The last piece may be shorter than pieceSize; min cuts it to what is left, as sliced
        // must not reach past the end.
        reader.feed(QByteArrayView(bytes).sliced(i, std::min<qsizetype>(pieceSize, bytes.size() - i)));
        while (auto r = reader.next())
            out.push_back(std::move(*r));
    }
    return out;
}

// The literal {5} is S"u)b, whose quote and parenthesis must be taken by count and not as syntax.
// The literal {12} is 7 bytes of "From: a", 4 of line breaks and the B; the parenthesis after it
// belongs to the line again.
const QByteArray kStream = "* OK ready\r\n"
                           "* 2 FETCH (ENVELOPE (NIL {5}\r\nS\"u)b NIL) BODY[] {12}\r\nFrom: a\r\n\r\nB)\r\n"
                           "* SEARCH 3 1 2\r\n"
                           "V1 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n";

TEST(ImapResponseReaderTest, framesLinesAndLiteralsWhateverThePieceSize) {
    // Pieces of 1 split every line end and every literal, while 4096 hands over the whole stream
    // in one feed.
    for (int piece : {1, 2, 7, 4096}) {
        SCOPED_TRACE(piece);
        ImapResponseReader reader;
        const auto responses = readAll(reader, kStream, piece);
        ASSERT_EQ(responses.size(), 4u);
        // Two literals split the response into three lines: the text before the first, the text
        // between them and the closing parenthesis.
        EXPECT_EQ(responses[1].lines.size(), 3u);
        ASSERT_EQ(responses[1].literals.size(), 2u);
        EXPECT_EQ(responses[1].literals[1], QByteArray("From: a\r\n\r\nB"));

        const auto body = ImapResponseParser::fetchedMessage(responses[1]);
        ASSERT_TRUE(body && body->bodyPresent);
        EXPECT_EQ(body->sequence, 2);
        EXPECT_EQ(body->body, QByteArray("From: a\r\n\r\nB"));
        EXPECT_EQ(ImapResponseParser::searchNumbers(responses[2]), (QList<qint64>{3, 1, 2}));
        const auto status = ImapResponseParser::status(responses[3]);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->tag, "V1");
        EXPECT_EQ(status->status, "NO");
        EXPECT_EQ(status->text, "Authentication failed.");
        // A SEARCH response has no status, which gives an empty result and not an exception.
        EXPECT_FALSE(ImapResponseParser::status(responses[2]));
    }
}

TEST(ImapResponseReaderTest, aLiteralAboveTheLimitIsDroppedWithoutBeingKept) {
    ImapResponseReader reader(/*maxLiteral=*/10);
    // The 100 bytes exceed the limit of 10 and arrive in pieces of 9, so the reader has to go on
    // skipping across many feeds. The second mail shows that framing picks up at the right byte
    // afterwards.
    QByteArray stream = "* 1 FETCH (BODY[] {100}\r\n" + QByteArray(100, 'x') + ")\r\n* 2 FETCH (BODY[] {3}\r\nabc)\r\n";
    const auto responses = readAll(reader, stream, 9);
    ASSERT_EQ(responses.size(), 2u);
    const auto dropped = ImapResponseParser::fetchedMessage(responses[0]);
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(dropped->bodyPresent);
    // Present but without a value marks a dropped body, which a caller can tell from a response
    // that had no body at all.
    EXPECT_FALSE(dropped->body.has_value());
    EXPECT_EQ(ImapResponseParser::fetchedMessage(responses[1])->body, QByteArray("abc"));
}

TEST(ImapResponseReaderTest, headerFetchesUidValidityAndCapabilitiesRead) {
    ImapResponseReader reader;
    const auto responses =
        readAll(reader,
                "* 7 FETCH (UID 412 RFC822.SIZE 31457280 BODY[HEADER] {9}\r\nFrom: a\r\n)\r\n"
                "* OK [UIDVALIDITY 1700000001] UIDs valid\r\n"
                "* OK [CAPABILITY IMAP4rev1 starttls LOGINDISABLED] ready\r\n"
                "* CAPABILITY IMAP4rev1 IDLE\r\n"
                "* 7 FETCH (FLAGS (\\Seen))\r\n",
                5);
    ASSERT_EQ(responses.size(), 5u);
    const auto header = ImapResponseParser::fetchedMessage(responses[0]);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->sequence, 7);
    EXPECT_EQ(header->uid, 412);
    EXPECT_EQ(header->size, 31457280);
    EXPECT_TRUE(header->headerPresent);
    EXPECT_EQ(header->header, QByteArray("From: a\r\n"));
    EXPECT_FALSE(header->bodyPresent);
    EXPECT_EQ(ImapResponseParser::responseCodeNumber(responses[1], "UIDVALIDITY"), 1700000001);
    EXPECT_EQ(ImapResponseParser::responseCodeNumber(responses[2], "UIDVALIDITY"), std::nullopt);
    // The server sent starttls in lower case; names come back in upper case, so callers can
    // compare them directly.
    EXPECT_EQ(ImapResponseParser::capabilities(responses[2]),
              (QList<QByteArray>{"IMAP4REV1", "STARTTLS", "LOGINDISABLED"}));
    EXPECT_EQ(ImapResponseParser::capabilities(responses[3]), (QList<QByteArray>{"IMAP4REV1", "IDLE"}));
    EXPECT_EQ(ImapResponseParser::capabilities(responses[1]), std::nullopt);
    const auto flags = ImapResponseParser::fetchedMessage(responses[4]);
    ASSERT_TRUE(flags);
    // A FETCH that only reports flags is valid, so callers must look at these two fields before
    // using a header or body.
    EXPECT_FALSE(flags->headerPresent || flags->bodyPresent);
    // A UID that is not a number is a broken response.
    ImapResponseReader broken;
    broken.feed("* 1 FETCH (UID x)\r\n");
    EXPECT_THROW(ImapResponseParser::fetchedMessage(*broken.next()), ImapConnectionException);
}

TEST(ImapResponseReaderTest, brokenResponsesFailCleanly) {
    ImapResponseReader longLine(1024, /*maxLine=*/16);
    // Forty bytes without a line end pass the limit of 16, so next throws instead of waiting for
    // the end of the line.
    longLine.feed(QByteArray(40, 'a'));
    EXPECT_THROW(longLine.next(), ImapConnectionException);

    for (const char* text : {"* 1 FETCH (BODY[] \"unterminated\r\n", "* 1 FETCH (BODY[] (((\r\n", "* 1 FETCH BODY[]\r\n",
                             "* 1 FETCH (BODY[] {3}\r\n"}) {
        SCOPED_TRACE(text);
        ImapResponseReader reader;
        reader.feed(QByteArray(text));
        // After {3} the announced bytes never come, so next may hold that response back as
        // incomplete. Any response it does hand out must make the parser throw.
        if (auto r = reader.next()) {
            EXPECT_THROW(ImapResponseParser::fetchedMessage(*r), ImapConnectionException);
        }
    }
    ImapResponseReader deep;
    deep.feed("* 1 FETCH " + QByteArray(200, '(') + "\r\n");
    EXPECT_THROW(ImapResponseParser::fetchedMessage(*deep.next()), ImapConnectionException);
    // A size too large for qint64 is capped at the maximum and not wrapped, so it still compares
    // as larger than a literal limit.
    EXPECT_EQ(ImapResponseReader::literalSizeAtEnd("{99999999999999999999999}"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(ImapResponseReader::literalSizeAtEnd("{12+}"), 12);
    EXPECT_EQ(ImapResponseReader::literalSizeAtEnd("{}"), std::nullopt);
}

} // namespace
} // namespace velkaris::test
