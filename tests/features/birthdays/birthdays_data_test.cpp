/*
 * Checks the data side of the birthday list: the two stored preferences, the dated views and the
 * action that adds a birthday. Entries go through the real repository into the database, and the
 * views provider turns their text into rows, depending on the clock and on whether the private
 * session is unlocked. The add action writes back into the same entries, so a test can add through
 * it and read the stored text again. Changes in the store reach the views asynchronously, so a
 * test that expects a new row has to wait for it.
 */
#include "birthdays_fixture.h"

#include "core/tags/tag_utils.h"
#include "features/birthdays/data/birthday_add_action.h"

using namespace velkaris;
using namespace velkaris::test;

namespace {

using BirthdaysDataTest = BirthdaysTest;

QStringList viewNames(const BirthdayViewList& views) {
    QStringList out;
    for (const auto& v : views)
        out << v.name;
    return out;
}

// The cases build a notifier by hand on a new store, because the stored value is read when the
// notifier is constructed. The last part uses the container's own notifier to check that a change
// is written back.
TEST_F(BirthdaysDataTest, FilterIsReadOnceStoredByNameAndOddValuesReadAsAll) {
    struct Case {
        // No value means that the key is absent from the store.
        std::optional<PreferenceStore::Value> stored;
        BirthdayListFilter expected;
        bool logged;
    };
    // Names are compared with case, so "nextweek" is unknown and reads as all without a log line.
    // Only a value of another type is logged.
    const std::vector<Case> cases = {
        {std::nullopt, BirthdayListFilter::all, false},
        {QString("nextWeek"), BirthdayListFilter::nextWeek, false},
        {QString("upcomingMonth"), BirthdayListFilter::upcomingMonth, false},
        {QString("nextweek"), BirthdayListFilter::all, false},
        {QString("foo"), BirthdayListFilter::all, false},
        {true, BirthdayListFilter::all, true},
    };
    const QString key = QString::fromLatin1(BirthdayListFilterNotifier::kKey);
    for (const auto& c : cases) {
        auto prefs = std::make_shared<PreferenceStore>();
        // A case holds text, a flag or nothing, so at most one of the two writes happens.
        if (const auto* text = c.stored ? std::get_if<QString>(&*c.stored) : nullptr)
            prefs->setString(key, *text);
        if (const auto* flag = c.stored ? std::get_if<bool>(&*c.stored) : nullptr)
            prefs->setBool(key, *flag);
        // The log buffer is shared by the whole process, so lines are compared with the count just
        // before the notifier is built.
        const int before = logLinesContaining(key);
        BirthdayListFilterNotifier notifier(prefs);
        EXPECT_EQ(notifier.state(), c.expected);
        EXPECT_EQ(logLinesContaining(key) > before, c.logged);
    }

    auto notifier = m_container.read(birthdayListFilterProvider);
    syncWait(notifier->setFilter(BirthdayListFilter::nextWeek));
    EXPECT_EQ(notifier->state(), BirthdayListFilter::nextWeek);
    EXPECT_EQ(m_prefs->getString(key), QString("nextWeek"));
}

TEST_F(BirthdaysDataTest, EnabledSwitchDefaultsOffAndReadsAnotherTypeAsOffWithALogLine) {
    const QString key = QString::fromLatin1(BirthdaysListEnabledNotifier::kKey);
    EXPECT_FALSE(BirthdaysListEnabledNotifier(std::make_shared<PreferenceStore>()).state());
    auto odd = std::make_shared<PreferenceStore>();
    // The number 1 must not be taken for true: a stored value of another type leaves the switch
    // off.
    odd->setInt(key, 1);
    const int before = logLinesContaining(key);
    EXPECT_FALSE(BirthdaysListEnabledNotifier(odd).state());
    EXPECT_GT(logLinesContaining(key), before);

    auto notifier = m_container.read(birthdaysListEnabledProvider);
    syncWait(notifier->setEnabled(true));
    EXPECT_EQ(m_prefs->getBool(key), true);
}

TEST_F(BirthdaysDataTest, ViewsAreDatedFromTheLocalDayAndFollowTheStore) {
    // 23:30 UTC on 14 March is already 15 March in Berlin.
    m_clock->set(Instant::fromDateTime(QDateTime(QDate(2025, 3, 14), QTime(23, 30), Qt::UTC)));
    // Adding moves the clock on by one second, which keeps it within the same Berlin day. Anna is
    // therefore due today and turns 2025 - 1990 = 35, although the UTC date is still the 14th.
    add(QStringLiteral("Anna, 15.03.1990\nBob, 16.03.1990"));
    auto first = views();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].daysUntil, 0);
    EXPECT_EQ(first[0].ageTurning, 35);

    // The German tag in lower case also makes an entry a birthday list.
    add(QStringLiteral("Carl, 15.03.2000"), {QStringLiteral("geburtstag")});
    // The provider may still hold the two old rows right after the write, so the test waits for
    // the third before it compares names.
    ASSERT_TRUE(waitUntil([&] {
        const auto& s = m_container.read(birthdayViewsProvider)->state();
        return s.hasValue() && s.value()->size() == 3;
    }));
    EXPECT_EQ(viewNames(views()), QStringList({"Anna", "Carl", "Bob"}));
}

TEST_F(BirthdaysDataTest, LockedPrivateEntriesGiveNoRowsAndFollowLockAndUnlock) {
    setToday(QDate(2025, 3, 1));
    add(QStringLiteral("Anna, 15.03.1990"));
    // The German tag "privat" hides the entry too. Its birthday is one day away and Anna's is
    // fourteen, so once unlocked it has to come first.
    add(QStringLiteral("Secret, 02.03.1990"), {QStringLiteral("BIRTHDAY"), QStringLiteral("privat")});
    EXPECT_EQ(viewNames(views()), QStringList({"Anna"}));

    auto session = m_container.read(privateSessionUnlockedProvider);
    session->unlock();
    EXPECT_EQ(viewNames(views()), QStringList({"Secret", "Anna"}));
    session->lock();
    EXPECT_EQ(viewNames(views()), QStringList({"Anna"}));
}

TEST_F(BirthdaysDataTest, FirstBirthdayMakesABirthdaysEntryAndLaterOnesGoIntoTheBestEntry) {
    setToday(QDate(2025, 3, 1));
    // Only a trashed birthday entry: it does not count.
    add(QStringLiteral("Old, 01.01.1950"), {QStringLiteral("BIRTHDAY"), TrashTag::kTag});
    // No usable entry exists yet, so a new one is made and the last argument becomes its title.
    const auto first = syncWait(BirthdayAddAction::addBirthday(
        m_container, {QStringLiteral("Anna"), QDate(1990, 3, 7), QStringLiteral("Family")},
        QStringLiteral("Geburtstage")));
    const EntryWithTags made = entry(first);
    EXPECT_EQ(made.entry.title, QString("Geburtstage"));
    EXPECT_EQ(made.entry.content, QString("- Anna, 07.03.1990, Family"));
    EXPECT_EQ(made.tags, QStringList({"BIRTHDAY"}));

    // A private list while locked is never written into.
    const auto secret = add(QStringLiteral("# Secret\nS1, 1.1.1990\nS2, 1.1.1991\nS3, 1.1.1992"),
                            {QStringLiteral("BIRTHDAY"), QStringLiteral("PRIVATE")}, QString("Secret"));
    // The metadata is written past the repository, to show that growing the entry's text leaves it
    // alone.
    syncWait(m_worker->execute(QStringLiteral("UPDATE entries SET metadata = 'k=v' WHERE id = %1").arg(first)));
    // The title passed here is not used, because an entry to write into already exists.
    const auto second = syncWait(BirthdayAddAction::addBirthday(
        m_container, {QStringLiteral("Bob"), QDate(1985, 4, 2), std::nullopt}, QStringLiteral("Birthdays")));
    EXPECT_EQ(second, first);
    const EntryWithTags grown = entry(first);
    EXPECT_EQ(grown.entry.content, QString("- Anna, 07.03.1990, Family\n- Bob, 02.04.1985"));
    EXPECT_EQ(grown.entry.title, QString("Geburtstage"));
    EXPECT_EQ(grown.entry.metadata, QString("k=v"));
    EXPECT_EQ(entry(secret).entry.content, QString("# Secret\nS1, 1.1.1990\nS2, 1.1.1991\nS3, 1.1.1992"));

    // Unlocked, the private list holds the most birthdays and takes the next one.
    m_container.read(privateSessionUnlockedProvider)->unlock();
    // The private list holds three birthdays and the open one two, so the target changes as soon
    // as the session is unlocked.
    const auto third = syncWait(BirthdayAddAction::addBirthday(
        m_container, {QStringLiteral("Cleo"), QDate(2001, 1, 1), std::nullopt}, QStringLiteral("Birthdays")));
    EXPECT_EQ(third, secret);
    // Adding rewrites the existing birthday lines in the standard form, so "S1, 1.1.1990" becomes
    // "- S1, 01.01.1990". The heading is kept as it was.
    EXPECT_EQ(entry(secret).entry.content,
              QString("# Secret\n- S1, 01.01.1990\n- S2, 01.01.1991\n- S3, 01.01.1992\n- Cleo, 01.01.2001"));
    EXPECT_EQ(entry(secret).tags, QStringList({"BIRTHDAY", "PRIVATE"}));
}

TEST_F(BirthdaysDataTest, StoreFailureIsPassedOnAndTheEntryStaysAsItWas) {
    const auto id = add(QStringLiteral("Anna, 15.03.1990"));
    // The result is dropped; the call makes the views load while the store still accepts writes.
    views();
    // SQLite then refuses writes on this connection but still answers reads. The worker is the one
    // the container uses, so the add action meets the failure.
    syncWait(m_worker->execute(QStringLiteral("PRAGMA query_only = ON")));
    EXPECT_ANY_THROW(syncWait(BirthdayAddAction::addBirthday(
        m_container, {QStringLiteral("Bob"), QDate(1985, 4, 2), std::nullopt}, QStringLiteral("Birthdays"))));
    syncWait(m_worker->execute(QStringLiteral("PRAGMA query_only = OFF")));
    // The line still lacks its leading dash, so not even the rewriting of old lines reached the
    // store.
    EXPECT_EQ(entry(id).entry.content, QString("Anna, 15.03.1990"));
}

} // namespace
