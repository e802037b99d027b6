/*
 * Checks how EmailFormatter turns raw message bytes into an import, and HTML into plain text. The
 * helpers part and multipart build MIME bodies by hand, testMail puts headers around them, and
 * convert runs the import with the fixed time kNow. Inputs that must give no import go to
 * toPendingImport directly, since convert counts a missing result as a failure. No server or
 * connection takes part.
 */
#include "email_fetch_fixture.h"

#include "features/email/data/email_formatter.h"

#include <gtest/gtest.h>

namespace velkaris::test {
namespace {

const Instant kNow = Instant::fromSeconds(1800000000);

// The boundary must match the one named in the mail's Content-Type; the default b1 is what the
// callers below declare. Without the closing line, which has two more hyphens at its end, the last
// part would have no proper end.
QByteArray multipart(const QList<QByteArray>& parts, const QByteArray& boundary = "b1") {
    QByteArray body;
    for (const QByteArray& p : parts)
        body += "--" + boundary + "\r\n" + p + "\r\n";
    body += "--" + boundary + "--\r\n";
    return body;
}

QByteArray part(const QByteArray& type, const QByteArray& body) {
    return "Content-Type: " + type + "\r\n\r\n" + body;
}

// A missing result is recorded as a failure but does not stop the test: an empty import is
// returned, so the caller's own checks still run.
PendingEmailImport convert(const QByteArray& raw) {
    const auto r = EmailFormatter::toPendingImport(raw, kNow);
    EXPECT_TRUE(r.has_value());
    return r.value_or(PendingEmailImport());
}

TEST(EmailFormatterTest, htmlBecomesTidyPlainText) {
    struct Case {
        const char* html;
        const char* plain;
    };
    // In the last case 65 and hex 42 become A and B, while 99999999 stays as written because it
    // lies above the highest Unicode code point, 10FFFF.
    for (const Case c : {
             Case{"one<br>two<BR/>three", "one\ntwo\nthree"},
             Case{"fish&nbsp;&amp;&nbsp;chips", "fish & chips"},
             Case{"<style>p { color: red; }</style><p>Hello</p>", "Hello"},
             Case{"<p>First</p><p>Second</p>", "First\n\nSecond"},
             Case{"<SCRIPT type=x>alert(1)</script>Text", "Text"},
             Case{"<ul><li>a</li><li>b</li></ul>", "a\nb"},
             Case{"<div>  lots   of    blanks  </div>", "lots of blanks"},
             Case{"a\r\n\r\n\r\n\r\nb", "a\n\nb"},
             Case{"&#65;&#x42;&#99999999;", "AB&#99999999;"},
         }) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(EmailFormatter::htmlToPlain(QString::fromUtf8(c.html)), QString::fromUtf8(c.plain));
    }
}

TEST(EmailFormatterTest, theRicherAlternativeWinsAndBotchedPartsFallBackToTheLongest) {
    const QByteArray letter = "<html><body><p>Dear Anna,</p><p>the quarterly figures are attached and look "
                              "better than expected. Let us meet on Tuesday to go through them.</p></body></html>";
    // The plain part is a mere stub, so the letter's words in the content can have come from
    // nowhere but the HTML part.
    const auto alt = convert(testMail(
        "<alt@x>", "anna@example.org", "Figures",
        multipart({part("text/plain", "View this mail in a browser."), part("text/html", letter)}),
        {}, "multipart/alternative; boundary=\"b1\""));
    EXPECT_TRUE(alt.content.contains("quarterly figures")) << alt.content.toStdString();

    // Both parts consist of header-like lines alone, with no text below them. The raw body is then
    // the longer of the two, here the second, unchanged.
    const QByteArray headersOnly1 = "From: someone@example.org\r\nSent: Monday\r\nTo: anna@example.org\r\nSubject: Hi";
    const QByteArray headersOnly2 =
        "From: other@example.org\r\nSent: Tuesday, 1 March\r\nTo: anna@example.org, bob@example.org\r\nSubject: Re: Hi";
    const auto botched = convert(testMail("<botched@x>", "anna@example.org", "Fwd: Hi",
                                          multipart({part("text/plain", headersOnly1),
                                                              part("text/plain", headersOnly2)}),
                                          {}, "multipart/mixed; boundary=\"b1\""));
    EXPECT_EQ(botched.rawBody.value_or(QString()), QString::fromUtf8(headersOnly2));
}

TEST(EmailFormatterTest, attachedMessagesCountDownToEightLevels) {
    // Each level wraps the one below as message/rfc822.
    auto nested = [](int levels, const QByteArray& innerText) {
        QByteArray m = "Content-Type: text/plain\r\n\r\n" + innerText + "\r\n";
        for (int i = 0; i < levels; ++i) {
            // Each level gets its own boundary, or the closing line of an inner multipart would
            // end the outer one as well. A level adds two to the depth of the text, one for the
            // multipart and one for the message: 1 level gives 2, 5 levels give 10.
            const QByteArray b = "n" + QByteArray::number(i);
            m = "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n--" + b +
                "\r\nContent-Type: message/rfc822\r\n\r\nSubject: level\r\n" + m + "\r\n--" + b + "--\r\n";
        }
        return m;
    };
    // One level: multipart (depth 0) -> message (1) -> text (2).
    const QByteArray shallow = "Subject: Fwd\r\nMessage-ID: <n1@x>\r\nFrom: anna@example.org\r\n" + nested(1, "Inner words");
    EXPECT_EQ(convert(shallow).content, "Inner words");
    // Five levels put the text at depth 10: not visited, and the subject is all there is.
    const QByteArray deep = "Subject: Deep\r\nMessage-ID: <n5@x>\r\nFrom: anna@example.org\r\n" + nested(5, "Too deep");
    const auto d = convert(deep);
    EXPECT_FALSE(d.content.contains("Too deep"));
    EXPECT_EQ(d.content, "Deep");
}

TEST(EmailFormatterTest, whatCannotBeImportedGivesNothing) {
    // The first three lack, in turn, a Message-ID, a sender address, and both subject and body.
    EXPECT_FALSE(EmailFormatter::toPendingImport(testMail("", "anna@example.org", "S", "Body"), kNow));
    EXPECT_FALSE(EmailFormatter::toPendingImport(testMail("<x@x>", "no address here", "S", "Body"), kNow));
    EXPECT_FALSE(EmailFormatter::toPendingImport(testMail("<x@x>", "anna@example.org", "", ""), kNow));
    EXPECT_FALSE(EmailFormatter::toPendingImport(QByteArray(), kNow));
    // The explicit length keeps the bytes behind the leading NUL; without it the array would be
    // empty and repeat the case above.
    EXPECT_FALSE(EmailFormatter::toPendingImport(QByteArray("\x00\xff garbage", 11), kNow));
}

TEST(EmailFormatterTest, encodedHeadersDatesAndTheRawFromFallback) {
    // Written by hand because testMail would add a Date and a To header. The body has to be
    // decoded twice: quoted-printable gives the byte F6, and ISO-8859-1 makes that an ö.
    QByteArray raw = "Message-ID:   <enc@x>  \r\nFrom: =?utf-8?q?J=C3=BCrgen?= <Juergen@Example.org>\r\n"
                     "Subject: =?utf-8?b?R3LDvMOfZQ==?=\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
                     "Content-Transfer-Encoding: quoted-printable\r\n\r\nSch=F6ne Gr=FC=DFe\r\n";
    const auto r = convert(raw);
    EXPECT_EQ(r.messageId, "<enc@x>");
    EXPECT_EQ(r.fromAddress, "juergen@example.org");
    EXPECT_EQ(r.subject, QStringLiteral("Grüße"));
    EXPECT_EQ(r.content, QStringLiteral("Schöne Grüße"));
    EXPECT_EQ(r.receivedAt, kNow); // no Date header
    // kNow fills receivedAt, but the metadata leaves the line out rather than show a date the mail
    // does not have.
    EXPECT_FALSE(r.metadata.contains("Date:"));
    EXPECT_FALSE(r.metadata.contains("To:"));
}

} // namespace
} // namespace velkaris::test
