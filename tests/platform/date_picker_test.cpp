// The calendar dialog shows its month and year readably under the
// application's own style sheet.

#include "platform/date_picker.h"
#include "shared/utils/contrast_ink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QToolButton>

namespace velkaris {
namespace {

TEST(CalendarDatePicker, MonthAndYearReadOnTheNavigationBar) {
    // Style sheet and palette belong to the whole application, so both old values are kept and put
    // back in the last lines for the tests that follow.
    const QString before = qApp->styleSheet();
    // As the application's theme does: tool buttons in the highlight colour.
    qApp->setStyleSheet("QToolButton { color: #b8860b; background: transparent; }");
    QPalette palette = qApp->palette();
    // The highlight is the same colour as the sheet's tool button text, so a button that took its
    // text from the sheet would have a ratio of 1 against the highlight and miss the 3.0 asked for
    // below.
    palette.setColor(QPalette::Highlight, QColor("#b8860b"));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    const QPalette paletteBefore = qApp->palette();
    qApp->setPalette(palette);
    QWidget host;
    host.show();
    CalendarDatePicker picker;
    auto task = picker.pickDate(&host, QDate(2026, 3, 5), QDate(2000, 1, 1), QDate(2030, 1, 1));
    QDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = host.findChild<QDialog*>("calendarDatePicker")) != nullptr; }));
    for (const char* name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"}) {
        auto* button = dialog->findChild<QToolButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        // A style sheet's colours reach the palette when the widget is polished, so this comes
        // before the ink is read.
        button->ensurePolished();
        EXPECT_FALSE(button->text().isEmpty()) << name;
        const QColor ink = button->palette().color(button->foregroundRole());
        EXPECT_GE(ContrastInk::ratio(ink, palette.color(QPalette::Highlight)), 3.0) << name;
    }
    dialog->reject();
    QCoreApplication::processEvents();
    qApp->setPalette(paletteBefore);
    qApp->setStyleSheet(before);
}

} // namespace
} // namespace velkaris
