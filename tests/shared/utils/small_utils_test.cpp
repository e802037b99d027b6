/*
 * Pins down the results of several small helpers: byte counts turned into text, picker URLs turned
 * into paths, a control turned into a screen rectangle, and entry times turned into section
 * labels. The size and date tests run tables of input and expected text, and the failure message
 * names the row. The date tests touch state beyond their own scope, the time zone and the
 * installed translator. That state has to be in place before the labels are asked for and undone
 * before the next test.
 */
#include "shared/utils/entry_date_labels.h"
#include "shared/utils/file_picker_paths.h"
#include "shared/utils/share_position_origin.h"
#include "shared/utils/storage_size.h"

#include "support/scoped_time_zone.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>

using namespace velkaris;
using velkaris::test::ScopedTimeZone;

namespace {

// Kilobytes carry one decimal below 10 KB and none from there on, while megabytes keep theirs. The
// unrounded value decides: 10239 bytes is 9.999 KB and still gives "10.0 KB", one byte more gives
// "10 KB". The unit is also picked before rounding, so 1048575 stays "1024 KB". There is no unit
// above MB.
TEST(StorageSizeTest, FormatsWithBinaryUnitsAndHalvesAwayFromZero) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1075, "1.0 KB"},        // 1.0498 KB
        {1280, "1.3 KB"},        // exactly 1.25 KB
        {1536, "1.5 KB"},
        {10239, "10.0 KB"},
        {10240, "10 KB"},
        {10752, "11 KB"},        // exactly 10.5 KB
        {10751, "10 KB"},
        {1048575, "1024 KB"},
        {1048576, "1.0 MB"},
        {1048576 * 5 / 4, "1.3 MB"},  // exactly 1.25 MB
        {5LL * 1024 * 1024 * 1024, "5120.0 MB"},
        {-5, "-5 B"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatStorageSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

// Differs from the format above in keeping the decimal at 10 KB and beyond: 10240 gives "10.0 KB"
// here.
TEST(StorageSizeTest, OneDecimalFromOneKilobyteOn) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1126, "1.1 KB"},        // 1.0996 KB
        {1280, "1.3 KB"},        // exactly 1.25 KB: half up, where printf gives 1.2
        {1331, "1.3 KB"},
        {10240, "10.0 KB"},
        {1048575, "1024.0 KB"},  // 1023.999 KB
        {1048576, "1.0 MB"},
        {1048576 * 5 / 4, "1.3 MB"},
        {1048576 * 9 / 4, "2.3 MB"},   // exactly 2.25 MB
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatStorageSizeOneDecimal(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(FilePickerPathsTest, SavedPathAndPickedPath) {
    EXPECT_EQ(filePickerSavedPath(std::nullopt), std::nullopt);
    EXPECT_EQ(filePickerSavedPath(QUrl()), std::nullopt);
    // Percent escapes are decoded as UTF-8, so %C3%A4 becomes one letter.
    EXPECT_EQ(filePickerSavedPath(QUrl("file:///tmp/My%20Notes/a%C3%A4.json")), QString("/tmp/My Notes/aä.json"));
    EXPECT_EQ(filePickerSavedPath(QUrl("content://provider/docs/x%20y")), QString("/docs/x y"));
    // A URL with a host but no path counts as nothing saved.
    EXPECT_EQ(filePickerSavedPath(QUrl("content://provider")), std::nullopt);

    EXPECT_EQ(platformFilePath(std::nullopt), std::nullopt);
    EXPECT_EQ(platformFilePath(QString()), std::nullopt);
    EXPECT_EQ(platformFilePath(QString("/tmp/a b.pdf")), QString("/tmp/a b.pdf"));
}

TEST(SharePositionOriginTest, UsesTheShownControlElseTheScreenMiddle) {
    QPushButton button(QStringLiteral("Share"));
    const QRectF fallback = sharePositionOriginFor(&button);
    // The centre is compared as QRectF because QRect::center() works in whole pixels: for a width
    // of 800 it gives 399, not 400.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(fallback.size(), QSizeF(1, 1));
    EXPECT_EQ(fallback.center(), QRectF(screen).center());
    EXPECT_EQ(sharePositionOriginFor(nullptr), fallback);

    button.setGeometry(40, 60, 120, 30);
    button.show();
    const QRectF placed = sharePositionOriginFor(&button);
    EXPECT_EQ(placed.topLeft(), QPointF(button.mapToGlobal(QPoint(0, 0))));
    EXPECT_EQ(placed.size(), QSizeF(120, 30));
}

// Without a time spec QDateTime means local time, so the result depends on the zone in force.
QDateTime local(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// Labels follow the calendar date, not elapsed hours. From 28 March 00:30 to 30 March 00:29 only
// 46 h 59 min pass, yet that is two days back. From 25 October 00:00 to 26 October 23:59 it is 48
// h 59 min, yet still "Yesterday". A later date gets the full date, and 23:30 UTC on 28 March is
// already 00:30 on the 29th in Berlin.
TEST(EntryDateLabelsTest, CountsCalendarDaysAcrossDaylightSavingChanges) {
    ScopedTimeZone berlin("Europe/Berlin");
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // Clocks went forward on 29 March 2026 (a 23-hour day) and back on 25 October 2026.
    const struct {
        const char* name;
        QDateTime value;
        QDateTime now;
        const char* label;
    } cases[] = {
        {"today at midnight", local(2026, 3, 29, 0, 0), local(2026, 3, 29, 23, 59), "Today"},
        {"yesterday late, day after spring change", local(2026, 3, 29, 23, 59), local(2026, 3, 30, 0, 1), "Yesterday"},
        {"yesterday, less than 24 hours over the 23-hour day", local(2026, 3, 28, 23, 59), local(2026, 3, 29, 23, 30),
         "Yesterday"},
        {"two days, 48 hours less one over the change", local(2026, 3, 28, 0, 30), local(2026, 3, 30, 0, 29),
         "March 28, 2026"},
        {"yesterday, day after autumn change", local(2026, 10, 25, 0, 0), local(2026, 10, 26, 23, 59), "Yesterday"},
        {"tomorrow", local(2026, 3, 30, 0, 0), local(2026, 3, 29, 23, 59), "March 30, 2026"},
        {"given in UTC", QDateTime(QDate(2026, 3, 28), QTime(23, 30), Qt::UTC), local(2026, 3, 29, 8, 0), "Today"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryDateLabels::sectionLabel(en, c.value, c.now), QString::fromUtf8(c.label)) << c.name;
    }
}

TEST(EntryDateLabelsTest, GermanLabelsAndDates) {
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/net_de.qm")));
    QCoreApplication::installTranslator(&translator);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QDateTime now = local(2026, 3, 5, 12, 0);
    EXPECT_EQ(EntryDateLabels::sectionLabel(de, now.addSecs(-3600), now), "Heute");
    EXPECT_EQ(EntryDateLabels::sectionLabel(de, now.addDays(-1), now), "Gestern");
    EXPECT_EQ(EntryDateLabels::sectionLabel(de, now.addDays(-3), now), QString::fromUtf8("2. März 2026"));
    // The words come from the translator and the locale shapes the date, so with the translator
    // gone the same German locale yields "Today".
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(EntryDateLabels::sectionLabel(de, now, now), "Today");
}

} // namespace
