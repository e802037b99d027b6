/*
 * Pins the text format of the topics payload: the exact bytes written, what is accepted when
 * reading, and how two payloads merge. Encoding is compared with fixed texts and digests, since
 * the same content has to give the same bytes whatever order its topics come in. Decoding runs
 * through a table of cases whose results describe() flattens into one line, so a failure shows the
 * whole payload at once. The merge test uses the same line and then sends its result through
 * encode and tryDecode to show that nothing shifts on the way.
 */
#include "features/topics/domain/topics_sync_payload.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace velkaris;

namespace {

Instant at(const char* iso) {
    // The parsed value is dereferenced without a check, so the argument has to be a valid ISO
    // time.
    return *Instant::parseIso(QString::fromLatin1(iso));
}

// Golden texts and their SHA-256 were computed independently with python3:
//   s = json.dumps(obj, separators=(",", ":"), ensure_ascii=False)
//   hashlib.sha256(s.encode("utf-8")).hexdigest()
TEST(TopicsSyncPayloadEncoding, MatchesIndependentlyComputedTexts) {
    const TopicsSyncPayload empty;
    // A payload built in code starts at version 1 with no topics, and both keys are written even
    // then.
    EXPECT_EQ(empty.encodeUtf8(), QByteArray(R"({"v":1,"topics":[]})"));
    EXPECT_EQ(QCryptographicHash::hash(empty.encodeUtf8(), QCryptographicHash::Sha256).toHex(),
              "664da465abe7f2e28aa4b172d420013f0cad0cc7b925d92b42ec92f1050113ae");

    TopicsSyncPayload payload;
    // The name ends in a control character without a short JSON escape, next to a tab and a line
    // break that have one.
    payload.topics.push_back({"0b6c1f1e-0000-5000-8000-000000000002",
                              QStringLiteral("Tab\tNew\nline\x01"),
                              "auto",
                              false,
                              true,
                              at("2025-03-01T09:15:00Z"),
                              {}});
    // This topic covers the remaining text rules: quotes and a backslash that need escaping, a
    // slash that does not, and characters beyond ASCII. The last tag lies outside the basic plane,
    // so it is a surrogate pair in the QString and has to leave as a single UTF-8 sequence.
    payload.topics.push_back(
        {"1a2b3c4d-0000-5000-8000-000000000001",
         QString::fromUtf8("Reisen \"Süd\" / Ärger\\ 旅"),
         "manual",
         true,
         false,
         at("2025-03-01T09:15:00Z"),
         {{"STRASSE", "manual", "in", at("2025-03-01T09:15:00Z")},
          {QString::fromUtf8("ÄPFEL"), "auto", "out", at("2025-02-28T23:59:59.5Z")},
          {QString::fromUtf8("\xF0\x9F\x98\x80"), "auto", "in", at("2025-01-01T00:00:00.000001Z")}}});
    // Inside the raw literal the backslashes are real characters of the JSON. Times always show
    // milliseconds, so 59.5 seconds becomes 59.500, and they grow to six digits only when
    // microseconds are present, as in 00.000001.
    const QByteArray expected = QByteArray(
        R"({"v":1,"topics":[{"uid":"0b6c1f1e-0000-5000-8000-000000000002","name":"Tab\tNew\nline\u0001",)"
        R"("nameOrigin":"auto","starred":false,"dismissed":true,"updatedAt":"2025-03-01T09:15:00.000Z","members":[]},)"
        R"({"uid":"1a2b3c4d-0000-5000-8000-000000000001","name":"Reisen \"Süd\" / Ärger\\ 旅","nameOrigin":"manual",)"
        R"("starred":true,"dismissed":false,"updatedAt":"2025-03-01T09:15:00.000Z","members":[{"tag":"STRASSE",)"
        R"("source":"manual","state":"in","updatedAt":"2025-03-01T09:15:00.000Z"},{"tag":"ÄPFEL","source":"auto",)"
        R"("state":"out","updatedAt":"2025-02-28T23:59:59.500Z"},{"tag":"😀","source":"auto","state":"in",)"
        R"("updatedAt":"2025-01-01T00:00:00.000001Z"}]}]})");
    EXPECT_EQ(payload.encodeUtf8(), expected);
    // The digest was computed outside this program, so it also catches a mistake shared by the
    // literal above and the encoder.
    EXPECT_EQ(QCryptographicHash::hash(payload.encodeUtf8(), QCryptographicHash::Sha256).toHex(),
              "5bea76bca55a14ee314795056e1a894fd341bdb058330d83a09c2031538bb1b1");
    // What is written reads back as it was.
    EXPECT_EQ(TopicsSyncPayload::tryDecode(QString::fromUtf8(expected)), payload);

    // The same topics handed over in another order give the same bytes.
    TopicsSyncPayload reversed = payload;
    // The encoder puts the topics in uid order, 0b6c before 1a2b, so swapping them in the vector
    // must not show in the bytes.
    std::swap(reversed.topics[0], reversed.topics[1]);
    EXPECT_EQ(reversed.encodeUtf8(), expected);
}

// A decoded payload in one line, or "none".
std::string describe(const std::optional<TopicsSyncPayload>& p) {
    if (!p)
        return "none";
    QString out = QStringLiteral("v%1").arg(p->v);
    for (const auto& t : p->topics) {
        // The two flags are printed as a pair: "-D" is a dismissed topic without a star. Passing
        // the values in one arg call matters, because chained calls would also replace a %1 that
        // came from a topic's name.
        out += QStringLiteral(" [%1|%2|%3|%4%5|%6")
                   .arg(t.uid, t.name, t.nameOrigin, t.starred ? "S" : "-", t.dismissed ? "D" : "-",
                        t.updatedAt.toIsoUtc());
        // Each member follows its topic after a space as tag/source/state/time, for example
        // X/auto/out/2025-03-01T10:00:00.001Z.
        for (const auto& m : t.members) {
            out += QStringLiteral(" %1/%2/%3/%4").arg(m.tag, m.source, m.state, m.updatedAt.toIsoUtc());
        }
        out += QLatin1Char(']');
    }
    return out.toStdString();
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. The expected text is in the form describe() returns.
struct DecodeCase {
    const char* name;
    const char* text;
    const char* expected;
};

// Two kinds of bad input are told apart. A broken frame, such as a missing version, version 0 or
// topics that are no list, rejects the whole text, and so does a number as a uid or a member's
// tag. A topic or member that merely lacks a usable field is dropped alone, and the rest is kept.
class TopicsSyncPayloadDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TopicsSyncPayloadDecoding, Decode) {
    EXPECT_EQ(describe(TopicsSyncPayload::tryDecode(QString::fromUtf8(GetParam().text))),
              GetParam().expected);
}

// The macros stand between raw literals, and the compiler joins the neighbouring strings into one.
// Written inside a raw literal, the name would be plain text. describe() prints this time with
// .000 added.
#define TOPIC_AT R"("updatedAt":"2025-03-01T10:00:00Z")"
#define MEMBER_AT R"("updatedAt":"2025-03-01T10:00:00Z")"

// An empty name is kept while a missing or null one drops the topic, and an empty nameOrigin stays
// empty while a missing one becomes auto. An unknown state such as gone passes through, but 30
// February is no date and drops its member. Among repeated tags the time comes first: X keeps the
// auto row of 10:00:00.001 over a manual one from 09:00. Offsets are converted to UTC, so
// 12:00+02:00 becomes 10:00 and 10:00:00.5-01:30 becomes 11:30:00.500.
INSTANTIATE_TEST_SUITE_P(
    Cases, TopicsSyncPayloadDecoding,
    ::testing::Values(
        DecodeCase{"Empty", "", "none"}, DecodeCase{"Blank", " \n\t\xEF\xBB\xBF ", "none"},
        DecodeCase{"Malformed", R"({"v":1,"topics":[)", "none"}, DecodeCase{"List", "[]", "none"},
        DecodeCase{"VersionZero", R"({"v":0,"topics":[]})", "none"},
        DecodeCase{"VersionMissing", R"({"topics":[]})", "none"},
        DecodeCase{"VersionAsText", R"({"v":"1","topics":[]})", "none"},
        DecodeCase{"VersionTooLarge", R"({"v":1e400,"topics":[]})", "none"},
        DecodeCase{"NoTopics", R"({"v":1})", "none"},
        DecodeCase{"TopicsNotAList", R"({"v":1,"topics":{}})", "none"},
        DecodeCase{"LaterVersionKept", R"( {"v":2,"topics":[]} )", "v2"},
        DecodeCase{"VersionTruncated", R"({"v":1.9,"topics":[]})", "v1"},
        DecodeCase{"UidAsNumberRejectsAll",
                   R"({"v":1,"topics":[{"uid":"a","name":"A",)" TOPIC_AT R"(},{"uid":5,"name":"B",)" TOPIC_AT
                   R"(}]})",
                   "none"},
        DecodeCase{"MemberTagAsNumberRejectsAll",
                   R"({"v":1,"topics":[{"uid":"a","name":"A",)" TOPIC_AT
                   R"(,"members":[{"tag":7,"source":"auto","state":"in",)" MEMBER_AT R"(}]}]})",
                   "none"},
        DecodeCase{"EmptyUidDropped",
                   R"({"v":1,"topics":[{"uid":" ","name":"A",)" TOPIC_AT
                   R"(},{"uid":" b ","name":"",)" TOPIC_AT
                   R"(,"starred":"yes","dismissed":true,"nameOrigin":""}]})",
                   "v1 [b|||-D|2025-03-01T10:00:00.000Z]"},
        DecodeCase{
            "MissingNameOrTimeDropsTheTopic",
            R"({"v":1,"topics":[{"uid":"a",)" TOPIC_AT R"(},{"uid":"b","name":"B","updatedAt":"soon"},)"
            R"({"uid":"c","name":"C","updatedAt":20250301},5,null,{"uid":"d","name":null,)" TOPIC_AT R"(}]})",
            "v1"},
        DecodeCase{"NameOriginDefaultsToAuto",
                   R"({"v":1,"topics":[{"uid":"a","name":" A ",)" TOPIC_AT R"(}]})",
                   "v1 [a|A|auto|--|2025-03-01T10:00:00.000Z]"},
        DecodeCase{"BadMembersDropped",
                   R"({"v":1,"topics":[{"uid":"a","name":"A","nameOrigin":"manual",)" TOPIC_AT
                   R"(,"members":[)"
                   R"({"tag":" x ","source":" manual ","state":"gone",)" MEMBER_AT R"(},)"
                   R"({"tag":"y","source":"auto","state":"in","updatedAt":"2025-02-30T10:00:00Z"},)"
                   R"({"tag":"","source":"auto","state":"in",)" MEMBER_AT R"(},)"
                   R"({"tag":"z","state":"in",)" MEMBER_AT R"(},"w",)"
                   R"({"tag":"v","source":"auto","state":"in"}]}]})",
                   "v1 [a|A|manual|--|2025-03-01T10:00:00.000Z X/manual/gone/2025-03-01T10:00:00.000Z]"},
        DecodeCase{"MembersNotAList",
                   R"({"v":1,"topics":[{"uid":"a","name":"A",)" TOPIC_AT R"(,"members":{"tag":"x"}}]})",
                   "v1 [a|A|auto|--|2025-03-01T10:00:00.000Z]"},
        // A tag listed twice keeps the newer row, and on a tie the manual one.
        DecodeCase{"RepeatedTagsCollapse",
                   R"({"v":1,"topics":[{"uid":"a","name":"A",)" TOPIC_AT R"(,"members":[)"
                   R"({"tag":"x","source":"auto","state":"in","updatedAt":"2025-03-01T10:00:00Z"},)"
                   R"({"tag":"Y","source":"auto","state":"in","updatedAt":"2025-03-01T10:00:00Z"},)"
                   R"({"tag":"X","source":"auto","state":"out","updatedAt":"2025-03-01T10:00:00.001Z"},)"
                   R"({"tag":"y","source":"manual","state":"out","updatedAt":"2025-03-01T10:00:00Z"},)"
                   R"({"tag":"x ","source":"manual","state":"in","updatedAt":"2025-03-01T09:00:00Z"}]}]})",
                   "v1 [a|A|auto|--|2025-03-01T10:00:00.000Z X/auto/out/2025-03-01T10:00:00.001Z "
                   "Y/manual/out/2025-03-01T10:00:00.000Z]"},
        DecodeCase{
            "TimeForms",
            R"({"v":1,"topics":[{"uid":"a","name":"A","updatedAt":"2025-03-01T12:00:00+02:00","members":[)"
            R"({"tag":"b","source":"auto","state":"in","updatedAt":"2025-03-01 10:00:00.123456Z"},)"
            R"({"tag":"o","source":"auto","state":"in","updatedAt":"2025-03-01T10:00:00.5-01:30"}]}]})",
            "v1 [a|A|auto|--|2025-03-01T10:00:00.000Z B/auto/in/2025-03-01T10:00:00.123456Z "
            "O/auto/in/2025-03-01T11:30:00.500Z]"}),
    [](const auto& info) { return std::string(info.param.name); });

TopicsSyncTopic syncTopic(const QString& uid, const QString& name, const char* time,
                          std::vector<TopicsSyncMember> members = {}) {
    // Origin and flags are the same for all topics built here, so a merged topic can be traced to
    // its side by its name and time.
    return {uid, name, "auto", false, false, at(time), std::move(members)};
}

TEST(TopicsSyncPayloadMerge, NewerTopicWinsTiesKeepTheLocalOneAndMembersMergeByTag) {
    TopicsSyncPayload local;
    // Topic b has the same time on both sides, so its local name must stay. Its members are still
    // merged one by one: T is manual here, U is manual in the incoming payload, and L exists only
    // here.
    local.topics = {syncTopic("b", "LocalB", "2025-03-01T10:00:00Z",
                              {{"T", "manual", "in", at("2025-03-01T10:00:00Z")},
                               {"U", "auto", "in", at("2025-03-01T10:00:00Z")},
                               {"L", "auto", "in", at("2025-03-01T08:00:00Z")}}),
                    syncTopic("c", "LocalC", "2025-03-01T10:00:00Z")};
    TopicsSyncPayload incoming;
    // A higher version on the incoming side must not carry over, and the merged payload is
    // expected to be v1.
    incoming.v = 3;
    // c is one second newer and replaces the local topic, and a is unknown locally and is taken as
    // it is. The topics are listed out of order on purpose.
    incoming.topics = {syncTopic("c", "IncomingC", "2025-03-01T10:00:01Z"),
                       syncTopic("b", "IncomingB", "2025-03-01T10:00:00Z",
                                 {{"T", "auto", "out", at("2025-03-01T10:00:00Z")},
                                  {"U", "manual", "out", at("2025-03-01T10:00:00Z")},
                                  {"A", "auto", "in", at("2025-03-01T07:00:00Z")}}),
                       syncTopic("a", "New", "2025-01-01T00:00:00Z")};
    const auto merged = TopicsSyncPayload::merge(local, incoming);
    // Topics come out by uid and members by tag, whatever the order of the inputs. On the tie in b
    // both T and U end up manual, one from each side, which shows that the manual source decides
    // and not the side.
    EXPECT_EQ(describe(merged),
              "v1 [a|New|auto|--|2025-01-01T00:00:00.000Z]"
              " [b|LocalB|auto|--|2025-03-01T10:00:00.000Z A/auto/in/2025-03-01T07:00:00.000Z "
              "L/auto/in/2025-03-01T08:00:00.000Z T/manual/in/2025-03-01T10:00:00.000Z "
              "U/manual/out/2025-03-01T10:00:00.000Z]"
              " [c|IncomingC|auto|--|2025-03-01T10:00:01.000Z]");
    // The encoder orders topics by uid, so reading back an equal payload requires the merge result
    // to be in that order already.
    EXPECT_EQ(TopicsSyncPayload::tryDecode(merged.encode()), merged);
}

TEST(TopicsSyncPayloadDecodingTimes, WithoutAZoneTheTimeIsLocal) {
    const auto p = TopicsSyncPayload::tryDecode(QString::fromLatin1(
        R"({"v":1,"topics":[{"uid":"a","name":"A","updatedAt":"2025-03-01","members":[)"
        R"({"tag":"t","source":"auto","state":"in","updatedAt":"2025-03-01T10:15"}]}]})"));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->topics.size(), 1u);
    // A date alone means midnight. The expected value is built in local time too, so the test does
    // not depend on the zone of the machine it runs on.
    EXPECT_EQ(p->topics[0].updatedAt,
              Instant::fromDateTime(QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime)));
    ASSERT_EQ(p->topics[0].members.size(), 1u);
    // Hours and minutes without seconds are enough, and the missing zone is read as local time for
    // members as it is for topics.
    EXPECT_EQ(p->topics[0].members[0].updatedAt,
              Instant::fromDateTime(QDateTime(QDate(2025, 3, 1), QTime(10, 15), Qt::LocalTime)));
}

} // namespace
