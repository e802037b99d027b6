// Writes the seed corpora of the fuzz targets with the program's own writers:
//   make_fuzz_seeds <folder>  ->  <folder>/<target>/seed-N

#include "channel_value_bytes.h"
#include "core/backup/lzma_alone.h"
#include "core/backup/tarvo_parsed_file.h"
#include "core/backup/backup_bundle.h"
#include "features/sync/domain/sync_delta.h"
#include "features/sync/domain/sync_file_meta.h"
#include "features/sync/domain/sync_index.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace velkaris;

namespace {

// Numbers the files by their place in the list, from seed-0 up, so reordering a list changes which
// seed has which name. A second run overwrites files of the same name, but a higher number left by
// a longer list stays in the folder.
void save(const QString& root, const char* target, const std::vector<QByteArray>& seeds) {
    const QString dir = root + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(dir);
    int n = 0;
    for (const QByteArray& seed : seeds) {
        QFile f(dir + QStringLiteral("/seed-%1").arg(n++));
        // A seed that cannot be opened or is written short ends the whole program with status 1;
        // folders already filled are kept.
        if (!f.open(QIODevice::WriteOnly) || f.write(seed) != seed.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            std::exit(1);
        }
    }
}

// Builds one bundle whose records refer to each other by id: entry 1 is the root that the
// revision, the tag link, the attachment and the proof point to. Change an id here only together
// with its references.
BackupBundle sampleBundle() {
    BackupBundle b;
    // One microsecond past the second used for createdAt below, so a writer that rounds to
    // milliseconds would lose it.
    b.exportedAt = Instant::fromMicros(1772356500000001);
    b.appVersion = QStringLiteral("1.0.0+1");
    BackupEntry root;
    root.id = 1;
    root.uuid = QStringLiteral("0b5e6c1e-2f43-4e0b-9a51-6f0f8f7b0c11");
    // Quotes, a newline, a tab and the control character U+0001 need escaping in JSON; the umlaut
    // and the emoji, a surrogate pair in a QString, exercise the UTF-8 path.
    root.title = QStringLiteral("Zitat \"Größe\"");
    root.content = QStringLiteral("Zeile\n\ttab \x01 ✓ 😀");
    root.createdAt = Instant::fromSeconds(1772356500);
    root.updatedAt = root.createdAt.plusMicros(7);
    // Copied after the root is filled, so it shares content and times; clearing uuid and title
    // then covers an entry without these optional members.
    BackupEntry revision = root;
    revision.id = 2;
    revision.uuid.reset();
    revision.title.reset();
    revision.derivedFromEntryId = 1;
    b.entries = {root, revision};
    b.tags = {{7, QStringLiteral("REISE")}};
    b.entryTags = {{1, 7}};
    BackupAttachment a;
    a.id = 3;
    a.entryId = 1;
    a.fileName = QStringLiteral("bild.webp");
    a.relativePath = QStringLiteral("ab.webp");
    a.kind = QStringLiteral("image");
    // Matches dataBase64: eight characters with one pad stand for 2 * 3 - 1 = 5 bytes.
    a.sizeBytes = 5;
    a.createdAt = root.createdAt;
    a.dataBase64 = QByteArray("aGFsbG8=");
    b.attachments = {a};
    BackupEntryProof p;
    p.id = 4;
    p.entryId = 1;
    p.contentHash = QStringLiteral("0xaa");
    p.bindingHash = QStringLiteral("0xbb");
    p.chainId = 100;
    p.submitterAddress = QStringLiteral("0xabc");
    p.registeredAt = root.createdAt;
    p.status = QStringLiteral("confirmed");
    p.createdAt = root.createdAt;
    b.entryProofs = {p};
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <folder>\n");
        return 2;
    }
    // The argument arrives in the platform's local encoding, so a folder name outside ASCII needs
    // this conversion.
    const QString root = QString::fromLocal8Bit(argv[1]);

    // These are the lengths the container target insists on after parsing. Constant filler is
    // enough, because that target only cuts the file into parts and never decrypts it.
    const QByteArray salt(16, 's'), nonce(12, 'n'), tag(16, 't');
    // The target expects the ciphertext to be 92 bytes shorter than the file, so these seeds come
    // to 132 and 93 bytes. The second holds the shortest ciphertext it accepts, as an empty one
    // makes it abort.
    save(root, "container_header",
         {TarvoParsedFile::build(0, 1, 2048, salt, nonce, QByteArray(40, 'c'), tag),
          TarvoParsedFile::build(2, 3, 65536, salt, nonce, QByteArray(1, 'c'), tag)});

    // Covers an empty payload, a tiny one, real JSON and a long run of one byte, which LZMA packs
    // as repeated matches.
    save(root, "lzma_alone",
         {LzmaAlone::compress(QByteArray()), LzmaAlone::compress("hello"),
          LzmaAlone::compress(sampleBundle().toJson()), LzmaAlone::compress(QByteArray(5000, 'a'))});

    const BackupBundle bundle = sampleBundle();
    // Left at its defaults, to cover a bundle without any records.
    BackupBundle empty;
    save(root, "bundle_json", {bundle.toJson(), empty.toJson()});

    SyncIndex index;
    index.updatedAt = bundle.exportedAt;
    index.entries.insert(QStringLiteral("u1"), QStringLiteral("f1"));
    index.attachmentDigests.insert(QStringLiteral("u1"), QStringLiteral("d1"));
    // f2 has no counterpart in entries, so the set and the map differ in size.
    index.entryFingerprints = {QStringLiteral("f1"), QStringLiteral("f2")};
    // Same members with only the version lowered, so the two seeds differ just by what the writer
    // does for version 1.
    SyncIndex v1 = index;
    v1.version = 1;
    save(root, "index_json", {index.toJson(), v1.toJson()});

    SyncDelta delta;
    delta.deviceId = QStringLiteral("device");
    delta.exportedAt = bundle.exportedAt;
    delta.bundle = bundle;
    delta.entryFingerprints = {QStringLiteral("f1")};
    // The index counts from zero, as the single-chunk variant below shows with 0 of 1; 1 of 2 is
    // therefore the last chunk.
    delta.chunkIndex = 1;
    delta.chunkCount = 2;
    delta.sinceCursor = bundle.exportedAt;
    SyncDelta plain = delta;
    plain.chunkCount = 1;
    plain.chunkIndex = 0;
    plain.sinceCursor.reset();
    save(root, "delta_json", {delta.toJson(), plain.toJson()});

    SyncFileMeta meta;
    // Taken from the delta, so the delta's fields must be set before this point. The hash and
    // length below are sample values, not computed from the delta's bytes.
    meta.fileName = delta.fileName();
    meta.sha256 = QStringLiteral("00ff");
    meta.deviceId = delta.deviceId;
    meta.exportedAt = delta.exportedAt;
    meta.byteLength = 1234;
    SyncFileMeta full = meta;
    full.remoteFileId = QStringLiteral("drive-id");
    full.fingerprints = {QStringLiteral("f1"), QStringLiteral("f2")};
    save(root, "file_meta_json", {meta.toJson(), full.toJson()});

    // Shares: a full one, files with and without names, link extras.
    const ChannelValue fullShare = ChannelValue::fromMap({
        {"action", "send"},
        {"mimeType", "text/plain"},
        {"text", "  look at https://example.org/a?b=c  "},
        {"subject", "Subject"},
        {"title", "Title"},
        {"referringPackage", "com.reader"},
        {"referringAppLabel", "Reader"},
        {"streams", ChannelValue::fromList({"https://example.org/a?b=c", ChannelValue::fromInt(3), "  "})},
        {"files", ChannelValue::fromList({ChannelValue::fromMap({{"path", "/tmp/a/b.pdf"}}),
                                          ChannelValue::fromMap({{"path", "/x"}, {"name", "X.txt"}})})},
        {"extras", ChannelValue::fromMap({{" url ", "https://example.org/a?b=c"}, {"foo", "bar"}})},
    });
    // The text member holds an integer instead of a string, to reach the handling of a wrongly
    // typed value.
    const ChannelValue badShare = ChannelValue::fromMap({{"text", ChannelValue::fromInt(5)}});
    std::vector<QByteArray> shares;
    for (const ChannelValue& share : {fullShare, badShare}) {
        QByteArray bytes;
        // Appends to its buffer, hence a fresh one for each share. The bad share becomes 07 01
        // (map, one entry), 04 F0 (the known word "text"), 02 and eight bytes of integer, 13 bytes
        // in all. The reader takes counts modulo 32 and stops at depth 8, so larger or deeper
        // shares would not read back whole.
        fuzz::appendChannelValue(bytes, share);
        shares.push_back(bytes);
    }
    save(root, "share_map", shares);

    // Mail bodies: a forward with banner and signature, a reply under an
    // "On ... wrote:" line, German headers with a footer; an even first byte
    // reads the rest as UTF-8, a zero byte parts subject and body.
    const auto mail = [](const char* subject, const char* body) {
        // The zero bytes are built with an explicit count because a "\0" literal would convert to
        // an empty array. For "Re: Treffen" the target finds the separator at index 11 of the text
        // after the first byte, and the body starts at 12.
        return QByteArray(1, '\0') + QByteArray(subject) + QByteArray(1, '\0') + QByteArray(body);
    };
    // Each subject carries a reply or forward prefix, the last also a bracketed tag, so the
    // target's check that a second cleaning changes nothing has something to clean.
    save(root, "email_body",
         {mail("Fwd: Budget", "See below.\n\n---------- Forwarded message ---------\nFrom: Anna <anna@x.de>\n"
                              "Date: Mon\nSubject: Re: Budget\nTo: b@y.de\n\nNumbers &amp; more.\n\n--\nAnna"),
          mail("Re: Treffen", "Passt.\r\n\r\nOn Tue, 4 Jun 2024, Eve <eve@x.de> wrote:\n> Treffen?\n"),
          mail("WG: [ext] Plan", "Hallo\n\nVon: Ben\nGesendet: Montag\nBetreff: AW: Plan\n\nText\n\n"
                                 "Anna Maria Muster\nanna@x.de\n\nTo unsubscribe click here\nAbmelden")});

    // The first reference tells one decoding pass from two: &lt; after one, < after a second. The
    // numeric ones cover decimal and both cases of the hex marker, and 1114112 is 0x110000, one
    // past the last Unicode code point.
    save(root, "html_entities", {QByteArray("&amp;lt; &#65;&#x42; &#X41; &nbsp;&euro;&#1114112; &rdquo;")});

    // Server bytes: greeting, a FETCH with an envelope literal and the body
    // literal, a SEARCH, statuses with response codes, a continuation.
    save(root, "imap_response",
         {QByteArray("* OK [CAPABILITY IMAP4rev1] ready\r\n* 2 FETCH (ENVELOPE (NIL {5}\r\nS\"u)b NIL) BODY[] {12}\r\n"
                     "From: a\r\n\r\nB)\r\n* SEARCH 3 1 2\r\nV1 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n"),
          QByteArray("+ go ahead\r\n* 1 FETCH (FLAGS (\\Seen) BODY[] NIL)\r\nV2 OK done\r\n* BYE bye\r\n")});

    // Whole messages: multipart alternative with HTML, an attached message,
    // encoded words with an Authentication-Results header.
    save(root, "email_mime",
         {QByteArray("Message-ID: <a@x>\r\nFrom: Anna <anna@example.org>\r\nTo: b@x.org\r\nSubject: Hi\r\n"
                     "Date: Fri, 01 Mar 2024 10:00:00 +0100\r\nContent-Type: multipart/alternative; boundary=b\r\n\r\n"
                     "--b\r\nContent-Type: text/plain\r\n\r\nShort\r\n--b\r\nContent-Type: text/html\r\n\r\n"
                     "<p>Dear Anna,</p><p>the long letter &amp; more<br>lines</p>\r\n--b--\r\n"),
          QByteArray("Message-ID: <f@x>\r\nFrom: anna@example.org\r\nSubject: Fwd: x\r\n"
                     "Content-Type: multipart/mixed; boundary=o\r\n\r\n--o\r\nContent-Type: message/rfc822\r\n\r\n"
                     "Subject: inner\r\nFrom: c@x.org\r\n\r\nInner text\r\n--o--\r\n"),
          QByteArray("Authentication-Results: mx.example.net; dkim=pass header.d=example.org; dmarc=pass\r\n"
                     "Message-ID: <e@x>\r\nFrom: =?utf-8?q?J=C3=BCrgen?= <j@example.org>\r\n"
                     "Subject: =?utf-8?b?R3LDvMOfZQ==?=\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
                     "Content-Transfer-Encoding: quoted-printable\r\n\r\nSch=F6ne Gr=FC=DFe\r\n")});
    // Reached only when every seed was written, since save() exits on the first failure; 2 is kept
    // for wrong usage.
    return 0;
}
