// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "demo_import_dialog.h"

#include "features/settings/domain/demo_csv_prompt_builder.h"
#include "features/todo/presentation/todo_filter_segment.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/kit_theme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace {

// The label starts without a parent; the layout it is added to hands it to the widget that layout
// belongs to.
QLabel* heading(const QString& text) {
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

// Stacks a caption over `field`. The inner layout reparents `field` to the box, so the caller
// places only the returned box.
QWidget* labelled(const QString& label, QWidget* field) {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(new QLabel(label));
    col->addWidget(field);
    return box;
}

} // namespace

// The number feeds the button text, the object name, the tooltip and the resource path. A new
// sample therefore needs a case here as well as a CSV resource named after its number.
int DemoImportDialog::sampleSize(BundledDemoSample sample) {
    switch (sample) {
    case BundledDemoSample::entries10: return 10;
    case BundledDemoSample::entries25: return 25;
    case BundledDemoSample::entries50: return 50;
    }
    // Reached only by a value outside the three cases; it falls back to the smallest sample.
    return 10;
}

// For entries25 this gives ":/assets/demo/demo_entries_25.csv".
QString DemoImportDialog::assetPath(BundledDemoSample sample) {
    return QStringLiteral(":/assets/demo/demo_entries_%1.csv").arg(sampleSize(sample));
}

// The mode decides which widgets exist. In sample mode m_samples is set and the prompt fields stay
// null; in CSV mode it is the other way round. The other methods tell the modes apart by these
// pointers, so a widget must not be created for the wrong mode.
DemoImportDialog::DemoImportDialog(DemoImportDialogMode mode, QWidget* parent) : QDialog(parent), m_mode(mode) {
    setObjectName(QStringLiteral("demoImportDialog"));
    const bool csv = mode == DemoImportDialogMode::csvFile;
    setWindowTitle(csv ? tr("Import demo entries?") : tr("Load sample demo entries"));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    auto* title = new QLabel(windowTitle());
    QFont tf = title->font();
    tf.setPixelSize(18);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    outer->addWidget(title);

    auto* content = new QWidget;
    // A fixed width settles where the body text wraps and gives the scroll area below a known
    // width to build on.
    content->setFixedWidth(csv ? 520 : 400);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* body = new QLabel(
        (csv ? tr("Pick a CSV to import. Set themes below and copy the AI prompt if you still need to generate one.")
             : tr("Choose a packaged sample. Entries are added to this device database; existing notes are kept.")) +
        QStringLiteral("\n\n") +
        tr("Automatic Google Drive and iCloud sync will be turned off so demo data cannot push into a real sync "
           "database."));
    body->setWordWrap(true);
    col->addWidget(body);

    if (!csv) {
        col->addWidget(heading(tr("Packaged sample")));
        auto* segments = new QHBoxLayout;
        segments->setSpacing(0);
        m_samples = new QButtonGroup(this);
        m_samples->setExclusive(true);
        for (BundledDemoSample s : {BundledDemoSample::entries10, BundledDemoSample::entries25,
                                    BundledDemoSample::entries50}) {
            // The edge tells the segment where it sits in the joined row: 10 is first, 25 in the
            // middle, 50 last. With zero spacing they stand side by side without gaps.
            const auto edge = s == BundledDemoSample::entries10   ? TodoFilterSegment::Edge::first
                              : s == BundledDemoSample::entries50 ? TodoFilterSegment::Edge::last
                                                                  : TodoFilterSegment::Edge::middle;
            auto* b = new TodoFilterSegment(edge);
            b->setText(QString::number(sampleSize(s)));
            b->setObjectName(QStringLiteral("demoSample%1").arg(sampleSize(s)));
            b->setCheckable(true);
            b->setToolTip(tr("%1 entries").arg(sampleSize(s)));
            // The enum value serves as the button id, which lets result() cast checkedId()
            // straight back to a sample.
            m_samples->addButton(b, int(s));
            segments->addWidget(b, 1);
        }
        // One button has to be checked from the start, or checkedId() would be -1. The exclusive
        // group then keeps exactly one checked.
        m_samples->button(int(BundledDemoSample::entries10))->setChecked(true);
        col->addLayout(segments);
    } else {
        m_themes = new QPlainTextEdit(QStringLiteral("work planning, personal notes, research, tasks, product QA"));
        m_themes->setObjectName(QStringLiteral("demoThemes"));
        m_themes->setPlaceholderText(tr("e.g. Android release, hiking, Lumivex research, birthdays"));
        const int line = m_themes->fontMetrics().lineSpacing();
        // Two to four text lines plus 12 px: with a line spacing of 16 px the field is between 44
        // and 76 px high.
        m_themes->setMinimumHeight(2 * line + 12);
        m_themes->setMaximumHeight(4 * line + 12);
        col->addWidget(labelled(tr("Themes / topics"), m_themes));
        m_count = new QLineEdit(QStringLiteral("12"));
        m_count->setObjectName(QStringLiteral("demoCount"));
        // The hint only guides on-screen keyboards and rejects nothing, so refreshPrompt() still
        // has to cope with text that is no number.
        m_count->setInputMethodHints(Qt::ImhDigitsOnly);
        m_language = new QLineEdit(QStringLiteral("mixed"));
        auto* pair = new QHBoxLayout;
        pair->addWidget(labelled(tr("Entry count"), m_count), 1);
        pair->addWidget(labelled(tr("Language"), m_language), 2);
        col->addLayout(pair);
        m_focus = new QLineEdit(QStringLiteral("WORK, PERSONAL, RESEARCH"));
        col->addWidget(labelled(tr("Focus tags"), m_focus));
        m_audience = new QLineEdit(QStringLiteral("Play Store screenshots / QA"));
        col->addWidget(labelled(tr("Audience"), m_audience));
        m_tone = new QLineEdit(QStringLiteral("calm professional with everyday personal notes"));
        col->addWidget(labelled(tr("Tone"), m_tone));

        auto* promptRow = new QHBoxLayout;
        promptRow->addWidget(heading(tr("AI prompt")), 1);
        auto* copy = new QPushButton(tr("Copy prompt"));
        copy->setObjectName(QStringLiteral("demoCopyPrompt"));
        copy->setFlat(true);
        connect(copy, &QPushButton::clicked, this, &DemoImportDialog::copyPrompt);
        promptRow->addWidget(copy);
        col->addLayout(promptRow);
        m_prompt = new QPlainTextEdit;
        m_prompt->setObjectName(QStringLiteral("demoPrompt"));
        m_prompt->setReadOnly(true);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // One point smaller than the dialog font but at least 7. A font sized in pixels reports -1
        // points, which would give -2 here without the lower bound.
        mono.setPointSizeF(std::max(7.0, font().pointSizeF() - 1));
        m_prompt->setFont(mono);
        const int monoLine = QFontMetrics(mono).lineSpacing();
        m_prompt->setMinimumHeight(8 * monoLine + 12);
        m_prompt->setMaximumHeight(12 * monoLine + 12);
        col->addWidget(m_prompt);
        // Connected only once the fields and m_prompt exist, because refreshPrompt() reads all of
        // them on every change.
        connect(m_themes, &QPlainTextEdit::textChanged, this, &DemoImportDialog::refreshPrompt);
        for (QLineEdit* f : {m_count, m_language, m_focus, m_audience, m_tone})
            connect(f, &QLineEdit::textChanged, this, &DemoImportDialog::refreshPrompt);
        // The starting texts were set before the connections, so the first prompt has to be built
        // by hand.
        refreshPrompt();
    }

    // Created in both modes, since result() reads it without a null check.
    m_demoTag = new QCheckBox(tr("Add DEMO tag"));
    m_demoTag->setObjectName(QStringLiteral("demoTagBox"));
    m_demoTag->setChecked(true);
    col->addWidget(m_demoTag);
    auto* hint = new QLabel(tr("Makes seeded notes easy to filter or delete later."));
    hint->setWordWrap(true);
    hint->setContentsMargins(24, 0, 0, 0);
    QPalette hp = hint->palette();
    hp.setColor(QPalette::WindowText, KitColorScheme::of(this).onSurfaceVariant());
    hint->setPalette(hp);
    col->addWidget(hint);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // The horizontal bar is off, so a viewport narrower than the content would cut it off. The
    // extra 16 px leave room for a vertical bar: 536 px in CSV mode, 416 px otherwise.
    scroll->setMinimumWidth(content->width() + 16);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("demoCancel"));
    // As the default button it also answers Enter pressed in a line edit.
    auto* import = new QPushButton(tr("Import"));
    import->setObjectName(QStringLiteral("demoImport"));
    import->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(import);
    outer->addLayout(buttons);
    // The action is stored before done(), so handlers of the dialog's finished signals already
    // read the right result(). Escape does not pass through here and relies on the initial value,
    // which is also cancelled.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_action = DemoImportDialogAction::cancelled;
        done(QDialog::Rejected);
    });
    connect(import, &QPushButton::clicked, this, [this] {
        m_action = DemoImportDialogAction::import;
        done(QDialog::Accepted);
    });
    // The height is capped at 640 or 420 px; content beyond that is reached through the scroll
    // area.
    resize(sizeHint().width(), std::min(sizeHint().height(), csv ? 640 : 420));
}

// Has no effect in CSV mode, where there are no sample buttons.
void DemoImportDialog::selectSample(BundledDemoSample sample) {
    if (m_samples) m_samples->button(int(sample))->setChecked(true);
}

// Hides QDialog::result(), which returns the plain dialog code. The sample is filled in only in
// sample mode; in CSV mode it keeps the default of the result type.
DemoImportDialogResult DemoImportDialog::result() const {
    DemoImportDialogResult r;
    r.action = m_action;
    r.addDemoTag = m_demoTag->isChecked();
    if (m_samples) r.sample = BundledDemoSample(m_samples->checkedId());
    return r;
}

void DemoImportDialog::refreshPrompt() {
    if (!m_prompt) return;
    DemoCsvPromptParams params;
    params.themes = m_themes->toPlainText();
    bool ok = false;
    const int count = m_count->text().trimmed().toInt(&ok);
    // " 25 " counts as 25, while an empty text, "abc", "0", "-3" or a number too large for int
    // gives the default count.
    params.count = ok && count > 0 ? count : DemoCsvPromptBuilder::kDefaultCount;
    params.language = m_language->text();
    params.audience = m_audience->text();
    params.tone = m_tone->text();
    params.focusTags = m_focus->text();
    const QString prompt = DemoCsvPromptBuilder::build(params);
    // An unchanged prompt is left alone, which keeps the user's selection and scroll position in
    // the field.
    if (prompt == m_prompt->toPlainText()) return;
    m_prompt->setPlainText(prompt);
    m_prompt->moveCursor(QTextCursor::Start);
}

void DemoImportDialog::copyPrompt() {
    QGuiApplication::clipboard()->setText(m_prompt->toPlainText());
    // The clipboard is filled either way; the confirmation needs a dialog on screen to appear
    // over.
    if (isVisible()) AppSnackBar::show(this, tr("Prompt copied to clipboard."));
}

} // namespace velkaris
