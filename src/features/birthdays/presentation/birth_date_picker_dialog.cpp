// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "birth_date_picker_dialog.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

// Builds the calendar with its two buttons and ends with the texts and colours. The selection
// lives in the calendar alone; this class keeps no date of its own.
BirthDatePickerDialog::BirthDatePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("birthDatePicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(10);
    m_help = new QLabel(this);
    QFont f = m_help->font();
    f.setWeight(QFont::DemiBold);
    m_help->setFont(f);
    column->addWidget(m_help);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("birthDateCalendar"));
    m_calendar->setDateRange(first, last);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    // The calendar clamps a selected day into its range, so an initial date outside first to last
    // ends up on the nearer bound.
    m_calendar->setSelectedDate(initial);
    m_calendar->setMinimumSize(340, 260);
    column->addWidget(m_calendar, 1);

    auto* buttons = new QDialogButtonBox(this);
    // Added without text, as the words come from retranslate. The role decides which of the box's
    // two signals a click sends and where the platform places the button.
    m_cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    m_cancel->setFlat(true);
    m_ok = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A single click only moves the selection, which pickedDate then reads; activation also closes
    // the dialog with it.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    column->addWidget(buttons);
    retranslate();
    restyle();
    m_calendar->setFocus();
}

// Reads the current selection, which exists after a dismissal too, so the caller must look at the
// dialog's result code before using the date.
QDate BirthDatePickerDialog::pickedDate() const {
    return m_calendar->selectedDate();
}

// Words and colours are independent here: retranslate sets no colours, so each event needs just
// its own method.
void BirthDatePickerDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        restyle();
}

void BirthDatePickerDialog::restyle() {
    // The calendar's own navigation bar: the theme's colours and the app's
    // arrow icons instead of the toolkit's stock ones.
    const KitColorScheme& s = KitColorScheme::of(this);
    // The bar and its arrows are reachable only through the object names Qt gives them internally.
    // Each lookup is checked for null, so if a name is not found that part simply keeps its stock
    // look.
    if (auto* bar = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        // The named selector limits the tinted background to the bar, while the QToolButton rules
        // reach the arrows and the month and year buttons in it.
        bar->setStyleSheet(QStringLiteral("QWidget#qt_calendar_navigationbar { background: %1; }"
                                          "QToolButton { color: %2; font-weight: 600; background: transparent;"
                                          " border: none; padding: 4px 8px; }"
                                          "QToolButton:hover { background: %3; border-radius: 6px; }"
                                          "QToolButton::menu-indicator { image: none; }")
                               .arg(withOpacity(s.primary, 0.12).name(QColor::HexArgb), s.onSurface.name(),
                                    withOpacity(s.primary, 0.18).name(QColor::HexArgb)));
    }
    // The icons are drawn in the theme's text colour, so they have to be made again on every
    // palette change.
    if (auto* previous = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setIcon(FontIcon::icon(u"chevron_left", s.onSurface));
    if (auto* next = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(FontIcon::icon(u"chevron_right", s.onSurface));
}

// Month and day names are not set here, as the calendar takes them from its own locale.
void BirthDatePickerDialog::retranslate() {
    setWindowTitle(tr("Birth date"));
    m_help->setText(tr("Birth date"));
    m_cancel->setText(tr("Cancel"));
    m_ok->setText(tr("OK"));
}

} // namespace velkaris
