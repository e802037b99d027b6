// Counted texts take the singular for one and the plural otherwise, in both
// interface languages, and German numbers use the German decimal comma.

#include "core/backup/backup_entry_counts.h"
#include "core/l10n/app_translations.h"
#include "features/backup/presentation/backup_known_file_card.h"
#include "features/backup/presentation/backup_texts.h"
#include "features/sync/domain/sync_run_result.h"
#include "features/sync/presentation/sync_screen.h"
#include "features/todo/domain/todo_stats.h"
#include "features/todo/presentation/todo_stats_header.h"
#include "shared/utils/storage_size.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <functional>

namespace velkaris {
namespace {

// The text is kept as a function because the cases are built before any test has chosen a
// language. Name and language together form the test's name, so that pair must be unique.
struct CountedCase {
    const char* name;
    const char* language;
    std::function<QString()> text;
    QString expected;
};

// Found by GoogleTest through the type's namespace; without it a failure would show the raw bytes
// of the case.
void PrintTo(const CountedCase& c, std::ostream* os) { *os << c.name << "/" << c.language; }

QString todoCounts(int lists, int tasks) {
    // The header is built inside the call, so it is created when the language under test is
    // already set.
    TodoStatsHeader header([](TodoCompletionFilter) {});
    TodoStats stats;
    stats.listCount = lists;
    stats.taskCount = tasks;
    // Every task is open, which is why the expected lines end in 0 done.
    stats.openCount = tasks;
    header.setStats(stats, TodoCompletionFilter::all);
    return header.countsText();
}

QString syncResult(int pushed, int imported, int skipped) {
    SyncRunResult r;
    r.pushedEntries = pushed;
    r.importedEntries = imported;
    r.skippedDuplicates = skipped;
    return SyncScreen::syncResultText(r);
}

QString revisionLine(int notes, int copies) {
    BackupEntryCounts counts;
    counts.notes = notes;
    // The number of copies is not passed by itself. The text has to work it out: for 2 notes and 3
    // copies `active` is 5, and 5 - 2 gives the 3 revision copies expected.
    counts.active = notes + copies;
    return BackupTexts::revisionLine(counts);
}

// The restore list's line for a backup changed on 1 March 2026, 14:05 local time.
QString restoreListDate() {
    test::TempDir dir;
    const QString path = dir.file("march.tarvo");
    QFile file(path);
    // An empty string matches no expected date, so a file that cannot be written shows up as a
    // failed case.
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write("x");
    file.flush(); // else closing writes the byte and moves the time again
    file.setFileTime(QDateTime(QDate(2026, 3, 1), QTime(14, 5)), QFileDevice::FileModificationTime);
    file.close();
    BackupKnownFileCard card({path});
    // Keeps what stands before the first separator, so the rest of the subtitle does not matter to
    // the case.
    return card.subtitle().section(QStringLiteral(" · "), 0, 0);
}

class CountedTexts : public ::testing::TestWithParam<CountedCase> {
protected:
    // The language applies to the whole process. Setting it back here keeps a German case from
    // changing the texts of tests that run later, even if the case failed.
    void TearDown() override { AppTranslations::apply("en"); }
};

TEST_P(CountedTexts, ReadsAsTheLanguageCountsIt) {
    // Has to come before text() is called, since the text is made in the language set at that
    // moment.
    AppTranslations::apply(GetParam().language);
    EXPECT_EQ(GetParam().text(), GetParam().expected);
}

// Zero takes the plural, as in "0 Aufgaben" and "0 entries", and each number in a line picks its
// own form. The size shows that a megabyte is 1024 x 1024 bytes here: 1153434 / 1048576 is 1.1,
// while dividing by a million would round to 1.2.
INSTANTIATE_TEST_SUITE_P(
    BothLanguages, CountedTexts,
    ::testing::Values(
        CountedCase{"todo_one", "en", [] { return todoCounts(1, 1); }, "1 list · 1 task · 1 open · 0 done"},
        CountedCase{"todo_many", "en", [] { return todoCounts(2, 5); }, "2 lists · 5 tasks · 5 open · 0 done"},
        CountedCase{"todo_one", "de", [] { return todoCounts(1, 1); }, "1 Liste · 1 Aufgabe · 1 offen · 0 erledigt"},
        CountedCase{"todo_many", "de", [] { return todoCounts(3, 0); }, "3 Listen · 0 Aufgaben · 0 offen · 0 erledigt"},
        CountedCase{"sync_one", "en", [] { return syncResult(1, 1, 1); },
                    "Pushed 1 entry · 1 imported · 1 duplicate skipped"},
        CountedCase{"sync_many", "en", [] { return syncResult(2, 0, 3); },
                    "Pushed 2 entries · 0 imported · 3 duplicates skipped"},
        CountedCase{"sync_one", "de", [] { return syncResult(1, 4, 1); },
                    QString::fromUtf8("1 Eintrag gepusht · 4 importiert · 1 Duplikat übersprungen")},
        CountedCase{"sync_many", "de", [] { return syncResult(0, 1, 2); },
                    QString::fromUtf8("0 Einträge gepusht · 1 importiert · 2 Duplikate übersprungen")},
        CountedCase{"revisions_one", "en", [] { return revisionLine(1, 1); },
                    "1 note in the app · 1 internal revision copy"},
        CountedCase{"revisions_many", "de", [] { return revisionLine(2, 3); },
                    "2 Notizen in der App · 3 interne Revisionskopien"},
        CountedCase{"size", "en", [] { return formatStorageSizeOneDecimal(1153434); }, "1.1 MB"},
        CountedCase{"size", "de", [] { return formatStorageSizeOneDecimal(1153434); }, "1,1 MB"},
        CountedCase{"restore_date", "en", [] { return restoreListDate(); }, "Mar 1, 2026 14:05"},
        CountedCase{"restore_date", "de", [] { return restoreListDate(); }, QString::fromUtf8("1. März 2026 14:05")}),
    [](const ::testing::TestParamInfo<CountedCase>& info) {
        return std::string(info.param.name) + "_" + info.param.language;
    });

} // namespace
} // namespace velkaris
