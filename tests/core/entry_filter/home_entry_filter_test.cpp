#include "core/entry_filter/home_entry_filter.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>

using namespace velkaris;

namespace {

// Runs the test in a zone with daylight-saving changes (Europe/Berlin:
// 31 March 2024 has 23 hours, 27 October 2024 has 25).
class BerlinTime {
public:
    BerlinTime() : m_old(qgetenv("TZ")) {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    ~BerlinTime() {
        if (m_old.isEmpty()) {
            qunsetenv("TZ");
        } else {
            qputenv("TZ", m_old);
        }
        tzset();
    }

private:
    QByteArray m_old;
};

QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime);
}

EntryWithTags row(std::int64_t id, const QDateTime& created, QString content = QStringLiteral("text"),
                  QStringList tags = {}, std::optional<QString> title = std::nullopt, QString source = {}) {
    EntryWithTags r;
    r.entry.id = id;
    r.entry.content = std::move(content);
    r.entry.title = std::move(title);
    r.entry.source = std::move(source);
    r.entry.createdAt = Instant::fromDateTime(created);
    r.entry.updatedAt = r.entry.createdAt;
    r.tags = std::move(tags);
    return r;
}

std::vector<std::int64_t> ids(const std::vector<EntryWithTags>& rows) {
    std::vector<std::int64_t> out;
    for (const auto& r : rows) out.push_back(r.entry.id);
    return out;
}

HomeSearchFilter withQuery(QString q) {
    HomeSearchFilter f;
    f.query = std::move(q);
    return f;
}

TEST(HomeSearchFilter, ActiveOnlyWithARealCondition) {
    EXPECT_FALSE(HomeSearchFilter::empty().isActive());
    EXPECT_FALSE(withQuery(QStringLiteral("   ")).isActive());
    EXPECT_TRUE(withQuery(QStringLiteral(" x ")).isActive());
    HomeSearchFilter tags;
    tags.tags = {QStringLiteral("WORK")};
    EXPECT_TRUE(tags.isActive());
    HomeSearchFilter to;
    to.to = local(2024, 3, 5);
    EXPECT_TRUE(to.isActive());
}

struct FilterCase {
    const char* name;
    HomeSearchFilter filter;
    HomeEntryFilter::Gates gates;
    std::vector<std::int64_t> expected;
};

TEST(HomeEntryFilter, FollowsTheRulesOfEveryCondition) {
    BerlinTime zone;
    // Newest first, as the store gives them.
    const std::vector<EntryWithTags> rows = {
        row(1, local(2024, 10, 27, 23, 30), QStringLiteral("after the clocks went back")),
        row(2, local(2024, 4, 1, 0, 30), QStringLiteral("just after a short day")),
        row(3, local(2024, 3, 31, 23, 30), QStringLiteral("late on a short day")),
        row(4, local(2024, 3, 6, 0, 0), QStringLiteral("a b c")),
        row(5, local(2024, 3, 5, 23, 59), QStringLiteral("b a")),
        row(6, local(2024, 3, 3), QStringLiteral("the MEETING notes"), {QStringLiteral("HOME")}),
        row(7, local(2024, 3, 2), QStringLiteral("plain"), {QStringLiteral("A"), QStringLiteral("B")}, std::nullopt,
            QStringLiteral("weekly meeting")),
        row(8, local(2024, 3, 1, 0, 0), QStringLiteral("private"), {QStringLiteral("PRIVATE")}),
        row(9, local(2024, 2, 28, 23, 59), QStringLiteral("gone"), {QStringLiteral("TRASH"), QStringLiteral("HOME")}),
        row(10, local(2024, 2, 27), QStringLiteral("topics"), {QStringLiteral("SYSTEM_TOPICS_SYNC")}),
        row(11, local(2024, 2, 26), QStringLiteral("titled"), {}, QStringLiteral("Meeting Minutes")),
    };

    HomeSearchFilter range;
    range.from = local(2024, 3, 1);
    range.to = local(2024, 3, 5);
    HomeSearchFilter backwards;
    backwards.from = local(2024, 3, 5);
    backwards.to = local(2024, 3, 1);
    HomeSearchFilter anyTag;
    anyTag.tags = {QStringLiteral("WORK"), QStringLiteral("HOME")};
    HomeSearchFilter lowerTag;
    lowerTag.tags = {QStringLiteral("home")};
    HomeSearchFilter shortDay; // 31 March has 23 hours
    shortDay.to = local(2024, 3, 31);
    shortDay.from = local(2024, 3, 31);
    HomeSearchFilter longDay; // 27 October has 25 hours
    longDay.from = local(2024, 10, 27);
    longDay.to = local(2024, 10, 27);
    HomeSearchFilter tagAndText = withQuery(QStringLiteral("meeting"));
    tagAndText.tags = {QStringLiteral("HOME")};

    const std::vector<FilterCase> cases = {
        {"empty filter: trash and system rows hidden", HomeSearchFilter::empty(), {}, {1, 2, 3, 4, 5, 6, 7, 8, 11}},
        {"show-trashed setting", HomeSearchFilter::empty(), {true, false}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}},
        {"developer mode shows system rows", HomeSearchFilter::empty(), {false, true}, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11}},
        {"blank query filters nothing", withQuery(QStringLiteral("   ")), {}, {1, 2, 3, 4, 5, 6, 7, 8, 11}},
        {"trimmed, case-folded, over title, content and source", withQuery(QStringLiteral(" Meeting ")), {}, {6, 7, 11}},
        {"trashed rows stay hidden whatever matches", withQuery(QStringLiteral("gone")), {}, {}},
        {"trashed row matches when shown", withQuery(QStringLiteral("gone")), {true, false}, {9}},
        {"blanks belong to the text", withQuery(QStringLiteral("a b")), {}, {4, 7}},
        {"tags joined in their order", withQuery(QStringLiteral("b a")), {}, {5}},
        {"no match across the end of one text", withQuery(QStringLiteral("minutestitled")), {}, {}},
        {"any one tag is enough", anyTag, {}, {6}},
        {"tags compared as written", lowerTag, {}, {}},
        {"from and to by whole days", range, {}, {5, 6, 7, 8}},
        {"from after to", backwards, {}, {}},
        {"to day of 23 hours", shortDay, {}, {3}},
        {"to day of 25 hours", longDay, {}, {1}},
        {"tag and text together", tagAndText, {}, {6}},
    };
    HomeFilterTextCache texts;
    for (const auto& c : cases) {
        EXPECT_EQ(ids(HomeEntryFilter::apply(rows, c.filter, c.gates)), c.expected) << c.name;
        EXPECT_EQ(ids(HomeEntryFilter::apply(rows, c.filter, c.gates, &texts)), c.expected) << c.name << " (cached)";
        // With the gates' verdicts worked out ahead.
        const std::vector<std::uint8_t> passing = HomeEntryFilter::gateVerdicts(rows, c.gates);
        std::vector<EntryWithTags> out;
        HomeEntryFilter::applyInto(rows, c.filter, c.gates, &texts, out, &passing);
        EXPECT_EQ(ids(out), c.expected) << c.name << " (gates ahead)";
    }
    // An edit reaches the cached texts.
    auto edited = rows;
    edited[3].entry.content = QStringLiteral("nothing here");
    edited[3].entry.updatedAt = edited[3].entry.updatedAt.plusSeconds(1);
    EXPECT_EQ(ids(HomeEntryFilter::apply(edited, withQuery(QStringLiteral("a b")), {}, &texts)),
              (std::vector<std::int64_t>{7}));

    // Texts prepared ahead serve as if asked for, to a cold cache and to one
    // holding some rows; a row edited after they were taken is told apart.
    for (const bool holdsOne : {false, true}) {
        HomeFilterTextCache warmed;
        if (holdsOne) warmed.textsOf(edited[3]);
        EXPECT_TRUE(warmed.isCold(qsizetype(rows.size())));
        warmed.adopt(HomeFilterTextCache::prepare(rows));
        EXPECT_FALSE(warmed.isCold(qsizetype(rows.size())));
        EXPECT_EQ(ids(HomeEntryFilter::apply(edited, withQuery(QStringLiteral("a b")), {}, &warmed)),
                  (std::vector<std::int64_t>{7}));
        EXPECT_EQ(ids(HomeEntryFilter::apply(rows, withQuery(QStringLiteral(" Meeting ")), {}, &warmed)),
                  (std::vector<std::int64_t>{6, 7, 11}));
    }
}

// A large list is searched in parts on several threads, by a search that
// skips ahead: it finds what a plain search of every lower-cased text finds,
// in order, for short and long queries over letters that share their low
// byte, with trashed rows left out and with rows edited after their texts
// were kept.
TEST(HomeEntryFilter, ALargeListFindsWhatAPlainSearchFinds) {
    const QString letters = QStringLiteral("ab \u0161\u0461A\u0160");
    std::mt19937 random(7);
    auto text = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i) s += letters[qsizetype(random() % letters.size())];
        return s;
    };
    std::vector<EntryWithTags> rows;
    for (int i = 0; i < 3000; ++i) {
        QStringList tags;
        if (i % 50 == 0) tags << QStringLiteral("TRASH");
        if (i % 7 == 0) tags << text(3);
        rows.push_back(row(i + 1, local(2024, 1, 1).addSecs(-60 * i), text(40 + i % 200), tags,
                           i % 4 == 0 ? std::optional<QString>(text(8)) : std::nullopt,
                           i % 5 == 0 ? text(10) : QString()));
    }
    HomeFilterTextCache texts;
    texts.adopt(HomeFilterTextCache::prepare(rows));
    auto edited = rows;
    for (std::size_t i = 0; i < edited.size(); i += 97) {
        edited[i].entry.content = text(60);
        edited[i].entry.updatedAt = edited[i].entry.updatedAt.plusSeconds(1);
    }
    const std::vector<std::uint8_t> passing = HomeEntryFilter::gateVerdicts(edited, {});
    for (int n = 0; n < 60; ++n) {
        const QString query = text(1 + n % 7);
        const QString wanted = query.trimmed().toLower();
        if (wanted.isEmpty()) continue;
        std::vector<std::int64_t> expected;
        for (const auto& r : edited) {
            if (r.tags.contains(QStringLiteral("TRASH"))) continue;
            if (r.entry.title.value_or(QString()).toLower().contains(wanted) ||
                r.entry.content.toLower().contains(wanted) || r.entry.source.toLower().contains(wanted) ||
                r.tags.join(QLatin1Char(' ')).toLower().contains(wanted))
                expected.push_back(r.entry.id);
        }
        EXPECT_EQ(ids(HomeEntryFilter::apply(edited, withQuery(query), {}, &texts)), expected) << n;
        std::vector<EntryWithTags> out;
        HomeEntryFilter::applyInto(edited, withQuery(query), {}, &texts, out, &passing);
        EXPECT_EQ(ids(out), expected) << n << " (gates ahead)";
        // Searched again as the current list: the first search keeps the
        // rows' texts in the list's order, the next ones read them there.
        auto current = std::make_shared<const std::vector<EntryWithTags>>(edited);
        texts.setCurrentList(current);
        for (int again = 0; again < 2; ++again) {
            HomeEntryFilter::applyInto(*current, withQuery(query), {}, &texts, out, &passing);
            EXPECT_EQ(ids(out), expected) << n << " (current list, search " << again << ")";
        }
        EXPECT_NE(texts.textsInOrder(*current), nullptr);
        // An equal list that is another list is not read from that order.
        EXPECT_EQ(texts.textsInOrder(edited), nullptr);
    }

    // A list after an edit is searched with the edited texts, not with the
    // order kept for the list before; so is one prepared ahead on a worker.
    auto before = std::make_shared<const std::vector<EntryWithTags>>(rows);
    auto after = std::make_shared<std::vector<EntryWithTags>>(rows);
    (*after)[10].entry.content = QStringLiteral("zzqq");
    (*after)[10].entry.updatedAt = (*after)[10].entry.updatedAt.plusSeconds(1);
    HomeFilterTextCache fresh;
    fresh.setCurrentList(before);
    fresh.adopt(HomeFilterTextCache::prepare(*before), before);
    ASSERT_NE(fresh.textsInOrder(*before), nullptr);
    EXPECT_TRUE(ids(HomeEntryFilter::apply(*before, withQuery(QStringLiteral("zzqq")), {}, &fresh)).empty());
    // The next list gets the order carried over from the last one: rows kept
    // as they were take their texts from it, an edited row (also one whose
    // text kept its length and change time), a new row and the rows after a
    // removed one are told apart.
    auto next = std::make_shared<std::vector<EntryWithTags>>(*after);
    (*next)[20].entry.content = QString((*next)[20].entry.content).replace(0, 4, QStringLiteral("QQZZ"));
    next->erase(next->begin() + 5);
    next->push_back(row(99999, local(2024, 2, 1), QStringLiteral("Brand New"), {QStringLiteral("FRESH")}));
    const auto carried = HomeFilterTextCache::carryOver(fresh.order(), *next);
    ASSERT_EQ(carried->size(), next->size());
    for (std::size_t i = 0; i < next->size(); ++i)
        EXPECT_EQ((*carried)[i].joined, HomeFilterTextCache::lowered((*next)[i]).joined) << i;
    fresh.setCurrentList(next);
    fresh.adoptOrder(next, carried);
    EXPECT_EQ(fresh.textsInOrder(*next), carried.get());
    EXPECT_EQ(ids(HomeEntryFilter::apply(*next, withQuery(QStringLiteral("qqzz")), {}, &fresh)),
              (std::vector<std::int64_t>{(*next)[19].entry.id}));
    // An order carried over for a list that is no longer the current one is
    // not taken.
    HomeFilterTextCache other;
    other.setCurrentList(after);
    other.adoptOrder(next, carried);
    EXPECT_EQ(other.textsInOrder(*next), nullptr);
    fresh.setCurrentList(after);
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(ids(HomeEntryFilter::apply(*after, withQuery(QStringLiteral("zzqq")), {}, &fresh)),
                  (std::vector<std::int64_t>{(*after)[10].entry.id}));
    }

    // Tag filters over a large list are tested in parts too.
    for (int n = 0; n < 20; ++n) {
        HomeSearchFilter byTag;
        byTag.tags = {rows[std::size_t(n * 7 * 13)].tags.value(0, QStringLiteral("TRASH"))};
        if (n % 2) byTag.tags.insert(QStringLiteral("NONE"));
        std::vector<std::int64_t> expected;
        for (const auto& r : edited) {
            if (r.tags.contains(QStringLiteral("TRASH"))) continue;
            for (const QString& t : r.tags) {
                if (byTag.tags.contains(t)) {
                    expected.push_back(r.entry.id);
                    break;
                }
            }
        }
        EXPECT_EQ(ids(HomeEntryFilter::apply(edited, byTag, {}, &texts)), expected) << n;
    }
}

TEST(HomeEntryFilter, NextDayIsTheNextCalendarMidnight) {
    BerlinTime zone;
    EXPECT_EQ(HomeEntryFilter::startOfNextDay(local(2024, 3, 31)), local(2024, 4, 1));
    EXPECT_EQ(local(2024, 3, 31).secsTo(HomeEntryFilter::startOfNextDay(local(2024, 3, 31))), 23 * 3600);
    EXPECT_EQ(local(2024, 10, 27).secsTo(HomeEntryFilter::startOfNextDay(local(2024, 10, 27))), 25 * 3600);
}

} // namespace
