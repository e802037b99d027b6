// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "add_birthday_dialog.h"

#include "birth_date_picker_dialog.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/utils/unicode_trim.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

namespace add_birthday_dialog_detail {

// A fixed colour for the heading's cake; the other icons take theirs from the theme in restyle.
const QColor kAbdAmber(0xE3, 0xA5, 0x2E);

// The label starts without text because retranslate fills it in, both at first and after a
// language change.
QLabel* abdFieldLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont f = label->font();
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

} // namespace add_birthday_dialog_detail

namespace abd = add_birthday_dialog_detail;

// Builds all widgets without their texts, connects them, and lets retranslate fill in words, date
// and colours at the end. That call writes to nearly every widget, so a new one must be created
// before it.
AddBirthdayDialog::AddBirthdayDialog(QDate today, QWidget* parent)
    : QDialog(parent), m_today(today), m_date(QDate(today.year() - 30, 6, 15)) {
    setObjectName(QStringLiteral("addBirthdayDialog"));
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(6);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    m_headingIcon = new QLabel(this);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("addBirthdayHeading"));
    QFont title = m_heading->font();
    title.setPixelSize(19);
    title.setWeight(QFont::DemiBold);
    m_heading->setFont(title);
    heading->addWidget(m_headingIcon);
    heading->addWidget(m_heading, 1);
    column->addLayout(heading);
    column->addSpacing(12);

    m_nameLabel = abd::abdFieldLabel(this);
    column->addWidget(m_nameLabel);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("birthdayName"));
    m_name->setMinimumHeight(34);
    column->addWidget(m_name);
    m_nameError = new QLabel(this);
    m_nameError->setObjectName(QStringLiteral("birthdayNameError"));
    // A hidden label takes no room in the layout, so the form grows by this line only while the
    // message shows.
    m_nameError->setVisible(false);
    column->addWidget(m_nameError);
    column->addSpacing(8);

    m_groupLabel = abd::abdFieldLabel(this);
    column->addWidget(m_groupLabel);
    m_group = new QLineEdit(this);
    m_group->setObjectName(QStringLiteral("birthdayGroup"));
    m_group->setMinimumHeight(34);
    column->addWidget(m_group);
    column->addSpacing(8);

    // The date row: a calendar symbol, "Birth date" and the date below it.
    m_dateRow = new QPushButton(this);
    m_dateRow->setObjectName(QStringLiteral("birthDateRow"));
    m_dateRow->setFlat(true);
    m_dateRow->setCursor(Qt::PointingHandCursor);
    // A push button works out its size from its own text and icon, not from a layout placed inside
    // it, so the height for the two lines of text has to be set by hand.
    m_dateRow->setMinimumHeight(54);
    auto* row = new QHBoxLayout(m_dateRow);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(12);
    m_dateIcon = new QLabel(m_dateRow);
    // The labels lie on top of the button. Letting mouse events pass through them makes a click
    // anywhere in the row a click on the button.
    m_dateIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_dateTitle = new QLabel(m_dateRow);
    m_dateTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dateText = new QLabel(m_dateRow);
    m_dateText->setObjectName(QStringLiteral("birthDateText"));
    m_dateText->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont dateFont = m_dateText->font();
    dateFont.setWeight(QFont::DemiBold);
    m_dateText->setFont(dateFont);
    texts->addWidget(m_dateTitle);
    texts->addWidget(m_dateText);
    row->addWidget(m_dateIcon);
    row->addLayout(texts, 1);
    column->addWidget(m_dateRow);
    column->addSpacing(14);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancelBirthday"));
    m_cancel->setFlat(true);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("saveBirthday"));
    // As the default button, Save is also what Enter in one of the text fields triggers.
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Goes to save and not straight to accept, so that a blank name can keep the dialog open.
    connect(m_save, &QPushButton::clicked, this, &AddBirthdayDialog::save);
    // The returned task is dropped here on purpose: a QCoro task starts at once and runs on to its
    // end without anyone holding it.
    connect(m_dateRow, &QPushButton::clicked, this, [this] { pickDate(); });
    // textEdited fires for typing but not for setText. Checking the flag first means restyle runs
    // once, when the error clears, and not on every key.
    connect(m_name, &QLineEdit::textEdited, this, [this] {
        // The message goes once the name is no longer blank.
        if (m_nameInvalid && !UnicodeTrim::trimmed(m_name->text()).isEmpty()) {
            m_nameInvalid = false;
            m_nameError->setVisible(false);
            restyle();
        }
    });
    retranslate();
    m_name->setFocus();
}

// Shows the picker and suspends until it is closed, then takes over its date. The caller gets
// control back while the picker is still open.
QCoro::Task<> AddBirthdayDialog::pickDate() {
    // Either dialog may be destroyed while the coroutine waits. The guarded pointers turn null
    // then, which a plain this pointer would not.
    QPointer<AddBirthdayDialog> self(this);
    QPointer<BirthDatePickerDialog> picker = new BirthDatePickerDialog(m_date, firstSelectableDate(), m_today, this);
    // open returns at once, unlike exec, so no nested event loop runs; the wait happens in the
    // co_await below.
    picker->open();
    const int code = co_await awaitDialogResult(picker);
    // No member may be touched before this check, since m_date is gone if the dialog is.
    if (!self || !picker)
        co_return;
    const QDate picked = picker->pickedDate();
    // Runs for accepted and dismissed pickers alike. The picker is a child of this dialog, so
    // without it one more hidden picker would stay behind after each opening.
    picker->deleteLater();
    if (code != QDialog::Accepted || !picked.isValid())
        co_return;
    m_date = picked;
    showDate();
}

// Trims the name and either marks the field and stays open, or stores the result and closes.
// Calling it again after an error is fine, as the name is checked afresh each time.
void AddBirthdayDialog::save() {
    const QString name = UnicodeTrim::trimmed(m_name->text());
    if (name.isEmpty()) {
        // The flag has to be set before restyle, which reads it to choose the red border.
        m_nameInvalid = true;
        m_nameError->setVisible(true);
        restyle();
        m_name->setFocus();
        return;
    }
    AddBirthdayResult result;
    result.name = name;
    result.birthDate = m_date;
    // A group of nothing but spaces counts as no group, and the category is then not set at all.
    const QString group = UnicodeTrim::trimmed(m_group->text());
    if (!group.isEmpty())
        result.category = group;
    // Stored before accept, because accept emits the signals that tell listeners to fetch
    // birthday(). A cancelled dialog never gets here, so its result stays empty.
    m_result = result;
    accept();
}

// A language change needs only retranslate, because that ends in restyle itself.
void AddBirthdayDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        restyle();
}

// Sets all visible words and then refreshes date and colours, so the constructor and a language
// change both need just this one call.
void AddBirthdayDialog::retranslate() {
    setWindowTitle(tr("Add birthday"));
    m_heading->setText(tr("Add birthday"));
    m_nameLabel->setText(tr("Name"));
    m_nameError->setText(tr("Please enter a name"));
    m_groupLabel->setText(tr("Group (optional)"));
    m_group->setPlaceholderText(tr("Family, Friends, …"));
    m_dateTitle->setText(tr("Birth date"));
    m_cancel->setText(tr("Cancel"));
    m_save->setText(tr("Save"));
    showDate();
    restyle();
}

void AddBirthdayDialog::showDate() {
    // The default locale is asked for anew on each call, so the date follows it when the texts are
    // set again.
    m_dateText->setText(EntryDateLabels::formatDate(QLocale(), m_date, "yMMMMd"));
}

// Reapplies everything that has a colour baked in. Pixmaps and style sheets do not follow a new
// palette by themselves, so they are made again from the current scheme.
void AddBirthdayDialog::restyle() {
    const KitColorScheme& s = KitColorScheme::of(this);
    m_headingIcon->setPixmap(FontIcon::pixmap(u"cake", 24, abd::kAbdAmber, devicePixelRatioF()));
    m_dateIcon->setPixmap(FontIcon::pixmap(u"calendar_today", 22, s.primary, devicePixelRatioF()));
    m_save->setIcon(FontIcon::icon(u"check", s.onPrimary));
    const QColor muted = s.onSurfaceVariant();
    // Adding an icon action never replaces an earlier one, so without these loops each restyle
    // would put another symbol into the field. actions() returns a copy of the list, which makes
    // removing during the loop possible.
    for (QAction* action : m_name->actions())
        m_name->removeAction(action);
    for (QAction* action : m_group->actions())
        m_group->removeAction(action);
    m_name->addAction(FontIcon::icon(u"person", muted), QLineEdit::LeadingPosition);
    m_group->addAction(FontIcon::icon(u"label", muted), QLineEdit::LeadingPosition);
    m_dateTitle->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
    m_nameError->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(s.error.name()));
    // The empty sheet takes the red border away again and gives the field back its usual look.
    m_name->setStyleSheet(m_nameInvalid ? QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px; }")
                                              .arg(s.error.name())
                                        : QString());
    // The object name in the selector keeps border and background off the labels inside the row.
    // HexArgb is needed because the plain colour name would drop the opacity.
    m_dateRow->setStyleSheet(QStringLiteral("QPushButton#birthDateRow { border: 1px solid %1; border-radius: 8px;"
                                            " text-align: left; background: transparent; }"
                                            "QPushButton#birthDateRow:hover { background: %2; }")
                                 .arg(withOpacity(s.outline, 0.6).name(QColor::HexArgb),
                                      withOpacity(s.primary, 0.06).name(QColor::HexArgb)));
}

} // namespace velkaris
