/*
 * Checks the interval dropdown from the outside: its items, its reported choices, its disabled
 * state and how it treats the wheel. The tests build a dropdown from one shared configuration
 * whose callback appends to a vector. They then drive the inner combo box with signals, wheel
 * events or keys, and compare that vector with the value the dropdown holds.
 */
#include "shared/widgets/periodic_interval_dropdown.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

using namespace velkaris;

namespace {

// The callback keeps the pointer, so the vector must outlive the dropdown; the tests declare it
// first for that reason. Starting on days1 leaves a neighbour on both sides, so a step either way
// would show as a change.
PeriodicIntervalDropdown::Config config(std::vector<PeriodicInterval>* chosen, bool enabled) {
    PeriodicIntervalDropdown::Config c;
    c.label = QStringLiteral("Automatic backup");
    c.value = PeriodicInterval::days1;
    c.onChanged = [chosen](PeriodicInterval v) { chosen->push_back(v); };
    c.itemLabels = {QStringLiteral("Off"), QStringLiteral("Hourly"), QStringLiteral("Daily"),
                    QStringLiteral("Monthly")};
    c.enabled = enabled;
    return c;
}

} // namespace

TEST(PeriodicIntervalDropdown, ListsTheItemsInEnumerationOrderAndReportsAChoice) {
    std::vector<PeriodicInterval> chosen;
    PeriodicIntervalDropdown dropdown(config(&chosen, true));
    QComboBox* combo = dropdown.comboBox();
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Off"));
    EXPECT_EQ(combo->itemText(3), QStringLiteral("Monthly"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Daily"));
    EXPECT_EQ(dropdown.label()->text(), QStringLiteral("Automatic backup"));
    EXPECT_EQ(dropdown.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    // Emitting the signal does not move the combo box's own index, so only the dropdown's handler
    // can turn index 1 into hours1.
    Q_EMIT combo->activated(1);
    EXPECT_EQ(chosen, std::vector<PeriodicInterval>{PeriodicInterval::hours1});
    EXPECT_EQ(dropdown.value(), PeriodicInterval::hours1);
}

TEST(PeriodicIntervalDropdown, DisabledShowsTheValueButCannotBeUsed) {
    std::vector<PeriodicInterval> chosen;
    PeriodicIntervalDropdown dropdown(config(&chosen, false));
    EXPECT_FALSE(dropdown.comboBox()->isEnabled());
    EXPECT_EQ(dropdown.comboBox()->currentText(), QStringLiteral("Daily"));
    // A signal sent by hand gets past the input block of a disabled widget, so the dropdown itself
    // has to drop the choice.
    Q_EMIT dropdown.comboBox()->activated(3);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(dropdown.value(), PeriodicInterval::days1);
}

// Turning the wheel to scroll a page must not change a schedule the pointer
// happens to pass over, also not the one just chosen (it keeps the focus):
// the wheel is left to the page.
TEST(PeriodicIntervalDropdown, AWheelOverItIsLeftToThePage) {
    std::vector<PeriodicInterval> chosen;
    PeriodicIntervalDropdown dropdown(config(&chosen, true));
    dropdown.show();
    QComboBox* combo = dropdown.comboBox();
    const auto wheelDown = [combo] {
        const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
        // An angle of -120 is one notch down, which would take a plain combo box from Daily to
        // Monthly.
        QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
        return wheel.isAccepted();
    };
    EXPECT_FALSE(wheelDown()) << "passed on to the page beneath";
    combo->setFocus();
    // Focus arrives through the event loop, hence the wait. Without it the second wheel check
    // would only repeat the unfocused case.
    ASSERT_TRUE(QTest::qWaitFor([combo] { return combo->hasFocus(); }, 1000));
    EXPECT_FALSE(wheelDown());
    EXPECT_EQ(combo->currentText(), QStringLiteral("Daily"));
    EXPECT_TRUE(chosen.empty());
    // The keys still choose.
    QTest::keyClick(combo, Qt::Key_Down);
    // One entry in total: Down moves from days1 to months1, and neither wheel turn added anything
    // before it.
    EXPECT_EQ(chosen, std::vector<PeriodicInterval>{PeriodicInterval::months1});
}
