// Fingerprints are compared across devices, so their exact bytes are pinned
// here. The expected texts and hashes were computed independently of this code
// with python3's json and hashlib by the script below (T = 2024-03-05T14:07:09Z):
//
//   import json, hashlib, re, datetime
//   def iso(us):
//       dt = datetime.datetime(1970, 1, 1) + datetime.timedelta(microseconds=us)
//       frac = '%03d' % (dt.microsecond // 1000)
//       if dt.microsecond % 1000: frac = '%06d' % dt.microsecond
//       return dt.strftime('%Y-%m-%dT%H:%M:%S') + '.' + frac + 'Z'
//   def canon(value):
//       text = json.dumps(value, ensure_ascii=False, separators=(',', ':'))
//       # json leaves unpaired surrogates raw; they are written as \uxxxx
//       text = re.sub('[\ud800-\udfff]', lambda m: '\\u%04x' % ord(m.group()), text)
//       return text.encode('utf-8')
//   def norm_tags(tags):
//       out = []
//       for t in tags:
//           n = t.strip().upper()
//           if n and n not in out: out.append(n)
//       return sorted(out, key=lambda s: s.encode('utf-16-be'))
//   def fingerprint(content, title, metadata, source, created_us, tags, parent, digest):
//       obj = {'v': 2, 'content': content, 'title': title, 'metadata': metadata, 'source': source,
//              'createdAt': iso(created_us), 'tags': norm_tags(tags),
//              'derivedFromParentFingerprint': parent, 'attachmentDigest': digest}
//       b = canon(obj)
//       return b, hashlib.sha256(b).hexdigest()
//   def digest(attachments):
//       items = sorted(attachments, key=lambda a: a[0].encode('utf-16-be'))  # stable
//       b = canon([{'fileName': n, 'kind': k, 'sizeBytes': s} for n, k, s in items])
//       return b, hashlib.sha256(b).hexdigest()
//   T = 1709647629 * 1000000
//   fingerprint('say "hi"\\ now\nnext\tline\r\x01\x1f\x7f\b\f', 'Über / Straße',
//               'url=https://a.example/x/y', 'share', T + 120005,
//               [' b', 'a', 'B', 'straße', '\U0001F600', '\uff5a'], None, '')        # escapes
//   fingerprint('body', None, '', '', T, [], None, '')                               # nullTitle
//   fingerprint('body', '', '', '', T, [], None, '')                                 # emptyTitle
//   fingerprint('body', 'x', '', '', T + 120000, ['News'], None, '')                 # root
//   fingerprint('a\ud800b\udc00', 'pair \U0001F600', '', '', T, [], None, '')        # loneSurrogate
//   digest([('b.pdf', 'document', 2048), ('a.png', 'image', 100), ('a.png', 'image', 7)])
//   fingerprint('edited', 'x', '', '', T + 120000, ['News'], <root>, <digest>)       # revision

#include "core/entry/entry_attachment_digest.h"
#include "core/entry/entry_fingerprint_memo.h"
#include "core/entry/entry_identity.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velkaris;

namespace {

const Instant T = Instant::fromSeconds(1709647629);

struct Golden {
    const char* name;
    QString content;
    std::optional<QString> title;
    QString metadata;
    QString source;
    Instant createdAt;
    QStringList tags;
    const char* json;
    const char* sha;
};

// A string with an unpaired surrogate cannot be written as a literal.
QString withLoneSurrogates() {
    QString s = QStringLiteral("a");
    s.append(QChar(0xD800));
    s.append(u'b');
    s.append(QChar(0xDC00));
    return s;
}

std::vector<Golden> goldens() {
    return {
        {"escapes",
         QString::fromUtf8("say \"hi\"\\ now\nnext\tline\r\x01\x1f\x7f\b\f"),
         QString::fromUtf8("Über / Straße"),
         QStringLiteral("url=https://a.example/x/y"),
         QStringLiteral("share"),
         T.plusMicros(120005),
         {QStringLiteral(" b"), QStringLiteral("a"), QStringLiteral("B"), QString::fromUtf8("straße"),
          QString::fromUtf8("\U0001F600"), QString(QChar(0xFF5A))},
         "{\"v\":2,\"content\":\"say \\\"hi\\\"\\\\ now\\nnext\\tline\\r\\u0001\\u001f\x7f\\b\\f\","
         "\"title\":\"Über / Straße\",\"metadata\":\"url=https://a.example/x/y\",\"source\":\"share\","
         "\"createdAt\":\"2024-03-05T14:07:09.120005Z\",\"tags\":[\"A\",\"B\",\"STRASSE\",\"\U0001F600\","
         "\"Ｚ\"],"
         "\"derivedFromParentFingerprint\":null,\"attachmentDigest\":\"\"}",
         "0b56e5aee11b3b0a24e590e08ad1493a1c25ab70cf4b753a1ca05b0d2a2c6140"},
        {"nullTitle",
         QStringLiteral("body"),
         std::nullopt,
         QString(),
         QString(),
         T,
         {},
         "{\"v\":2,\"content\":\"body\",\"title\":null,\"metadata\":\"\",\"source\":\"\","
         "\"createdAt\":\"2024-03-05T14:07:09.000Z\",\"tags\":[],\"derivedFromParentFingerprint\":null,"
         "\"attachmentDigest\":\"\"}",
         "2f7d24cfb7a716ce3cf2701d18fba7762d830e3ddd086d0d8cf56972d4f655e5"},
        {"emptyTitle",
         QStringLiteral("body"),
         QString(""),
         QString(),
         QString(),
         T,
         {},
         "{\"v\":2,\"content\":\"body\",\"title\":\"\",\"metadata\":\"\",\"source\":\"\","
         "\"createdAt\":\"2024-03-05T14:07:09.000Z\",\"tags\":[],\"derivedFromParentFingerprint\":null,"
         "\"attachmentDigest\":\"\"}",
         "bdc37e531744fcdce79a13e09d7e9974b329dd5832ef38d5c7cd5a431fe3a68f"},
        {"millis",
         QStringLiteral("body"),
         QStringLiteral("x"),
         QString(),
         QString(),
         T.plusMillis(120),
         {QStringLiteral("News")},
         "{\"v\":2,\"content\":\"body\",\"title\":\"x\",\"metadata\":\"\",\"source\":\"\","
         "\"createdAt\":\"2024-03-05T14:07:09.120Z\",\"tags\":[\"NEWS\"],\"derivedFromParentFingerprint\":"
         "null,"
         "\"attachmentDigest\":\"\"}",
         "b3ae867a7ad30bd996d1178c124b961d88ef9bb899ca113d6c7985118eb9b5a0"},
        {"loneSurrogate",
         withLoneSurrogates(),
         QString::fromUtf8("pair \U0001F600"),
         QString(),
         QString(),
         T,
         {},
         "{\"v\":2,\"content\":\"a\\ud800b\\udc00\",\"title\":\"pair \U0001F600\",\"metadata\":\"\","
         "\"source\":\"\",\"createdAt\":\"2024-03-05T14:07:09.000Z\",\"tags\":[],"
         "\"derivedFromParentFingerprint\":null,\"attachmentDigest\":\"\"}",
         "61c4f56d21648498e043b028f91b07c8969860554ff75c16a48dea7b854d62f4"},
    };
}

const char* kRootSha = "b3ae867a7ad30bd996d1178c124b961d88ef9bb899ca113d6c7985118eb9b5a0";
const char* kDigestSha = "2cd6b02c1764de9338b0485f51373c392fa8356267a381cbb50b72d32cd7f1cd";

} // namespace

TEST(EntryIdentityTest, GoldenTextsAndHashes) {
    for (const Golden& g : goldens()) {
        SCOPED_TRACE(g.name);
        const QByteArray json = EntryIdentity::fingerprintJson(g.content, g.title, g.metadata, g.source,
                                                               g.createdAt, g.tags, std::nullopt, QString());
        EXPECT_EQ(json.toStdString(), std::string(g.json));
        EXPECT_EQ(EntryIdentity::fingerprint(g.content, g.title, g.metadata, g.source, g.createdAt, g.tags,
                                             std::nullopt, QString())
                      .toStdString(),
                  g.sha);
    }
}

TEST(EntryIdentityTest, AttachmentDigestSortsByFileNameStably) {
    const std::vector<AttachmentDescriptor> input = {
        {QStringLiteral("b.pdf"), QStringLiteral("document"), 2048},
        {QStringLiteral("a.png"), QStringLiteral("image"), 100},
        {QStringLiteral("a.png"), QStringLiteral("image"), 7}};
    EXPECT_EQ(EntryAttachmentDigest::digestJson(input).toStdString(),
              "[{\"fileName\":\"a.png\",\"kind\":\"image\",\"sizeBytes\":100},"
              "{\"fileName\":\"a.png\",\"kind\":\"image\",\"sizeBytes\":7},"
              "{\"fileName\":\"b.pdf\",\"kind\":\"document\",\"sizeBytes\":2048}]");
    EXPECT_EQ(EntryAttachmentDigest::compute(input).toStdString(), kDigestSha);

    // Order of the input does not matter across names; kind and size do.
    const std::vector<AttachmentDescriptor> swapped = {input[1], input[2], input[0]};
    EXPECT_EQ(EntryAttachmentDigest::compute(swapped).toStdString(), kDigestSha);
    auto otherSize = input;
    otherSize[0].sizeBytes = 2049;
    EXPECT_NE(EntryAttachmentDigest::compute(otherSize).toStdString(), kDigestSha);
    auto otherKind = input;
    otherKind[0].kind = QStringLiteral("file");
    EXPECT_NE(EntryAttachmentDigest::compute(otherKind).toStdString(), kDigestSha);

    // No attachments: the empty text, not the hash of "[]".
    EXPECT_TRUE(EntryAttachmentDigest::compute({}).isEmpty());
}

TEST(EntryIdentityTest, RevisionCarriesParentFingerprintAndDigest) {
    const QStringList tags{QStringLiteral("News")};
    const QString root =
        EntryIdentity::fingerprint(QStringLiteral("body"), QStringLiteral("x"), QString(), QString(),
                                   T.plusMillis(120), tags, std::nullopt, QString());
    ASSERT_EQ(root.toStdString(), kRootSha);
    const QByteArray json =
        EntryIdentity::fingerprintJson(QStringLiteral("edited"), QStringLiteral("x"), QString(), QString(),
                                       T.plusMillis(120), tags, root, kDigestSha);
    EXPECT_EQ(json.toStdString(),
              std::string("{\"v\":2,\"content\":\"edited\",\"title\":\"x\",\"metadata\":\"\",\"source\":\"\","
                          "\"createdAt\":\"2024-03-05T14:07:09.120Z\",\"tags\":[\"NEWS\"],"
                          "\"derivedFromParentFingerprint\":\"") +
                  kRootSha + "\",\"attachmentDigest\":\"" + kDigestSha + "\"}");
    EXPECT_EQ(EntryIdentity::sha256Hex(json).toStdString(),
              "8e528754c13dd7e9360d2efed558960e80a1938afd6366449eaae4426c462fa9");
}

TEST(EntryIdentityTest, TagOrderCaseAndRepeatsDoNotMatter) {
    const auto fp = [](const QStringList& tags) {
        return EntryIdentity::fingerprint(QStringLiteral("c"), std::nullopt, QString(), QString(), T, tags,
                                          std::nullopt, QString());
    };
    EXPECT_EQ(fp({QStringLiteral("b"), QStringLiteral(" a"), QStringLiteral("B")}),
              fp({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(fp({QStringLiteral("A"), QStringLiteral(""), QStringLiteral("  ")}), fp({QStringLiteral("a")}));
    EXPECT_NE(fp({QStringLiteral("A")}), fp({QStringLiteral("A"), QStringLiteral("B")}));
}

namespace {

EntryIdentityInput row(std::int64_t id, QString content, std::optional<std::int64_t> parent = std::nullopt) {
    EntryIdentityInput e;
    e.id = id;
    e.content = std::move(content);
    e.createdAt = T;
    e.derivedFromEntryId = parent;
    return e;
}

} // namespace

TEST(EntryIdentityTest, ExistingIndexChainsRevisionsAndKeepsLastId) {
    // Revisions first in the list: roots are still computed before them.
    const std::vector<EntryIdentityInput> rows = {
        row(3, QStringLiteral("rev"), 1), row(1, QStringLiteral("same")), row(2, QStringLiteral("same")),
        row(4, QStringLiteral("rev"), 99)};
    const auto index = EntryIdentity::existingFingerprintIndex(rows);
    const QString same = EntryIdentity::fromEntry(rows[1]);
    EXPECT_EQ(index.value(same), 2); // the later of two identical roots
    EXPECT_EQ(index.value(EntryIdentity::fromEntry(rows[0], QString(), same)), 3);
    EXPECT_EQ(index.value(EntryIdentity::fromEntry(rows[3])), 4); // missing parent: null parent
    EXPECT_EQ(index.size(), 3);

    // The revision's fingerprint follows its root's content.
    auto changed = rows;
    changed[1].content = QStringLiteral("root changed");
    const auto walk = EntryIdentity::fingerprintsRootsFirst(changed);
    ASSERT_EQ(walk.size(), 4u);
    EXPECT_EQ(walk[0].first, 1);
    EXPECT_EQ(walk[2].first, 3);
    EXPECT_NE(walk[2].second, EntryIdentity::fromEntry(rows[0], QString(), same));
}

TEST(EntryIdentityTest, AMemoGivesWhatHashingGivesAfterEveryKindOfChange) {
    std::vector<EntryIdentityInput> rows = {row(1, QStringLiteral("root")), row(2, QStringLiteral("rev"), 1),
                                            row(3, QStringLiteral("other"))};
    std::vector<QString> digests(rows.size());
    EntryFingerprintMemo memo;
    const std::vector<std::function<void()>> changes = {
        [] {},
        [&] { rows[0].content = QStringLiteral("root, edited"); }, // the revision's parent changes
        [&] { rows[0].title = QStringLiteral("a title"); },
        [&] { rows[2].tags = {QStringLiteral("NEW")}; },
        [&] { rows[2].metadata = QStringLiteral("{}"); },
        [&] { rows[2].source = QStringLiteral("mail"); },
        [&] { rows[2].createdAt = T.plusMillis(1000); },
        [&] { digests[1] = QStringLiteral("digest"); },
        [&] { rows[1].derivedFromEntryId = 3; },
        [&] { rows.pop_back(), digests.pop_back(); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        EXPECT_EQ(EntryIdentity::fingerprintsRootsFirst(rows, &digests, &memo),
                  EntryIdentity::fingerprintsRootsFirst(rows, &digests));
        memo.forgetUnasked();
    }
}
