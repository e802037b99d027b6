// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "entry_dev_row.h"

#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/auto_height_text_browser.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace velkaris {

// The label and value are kept as given, apart from what is displayed: only the caption is
// upper-cased, and copy() uses the stored value.
EntryDevRow::EntryDevRow(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent), m_label(label), m_value(value) {
    setObjectName(QStringLiteral("entryDevRow"));
    setCursor(Qt::PointingHandCursor);
    // The cursor and tooltip belong to the row as a whole, since the value text lets the mouse
    // through.
    setToolTip(value);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_caption = new QLabel(label.toUpper(), this);
    QFont captionFont = kitFont(KitTextRole::labelSmall, m_caption->font());
    captionFont.setWeight(QFont::Bold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    m_caption->setFont(captionFont);
    // Long hashes have no blanks: the value breaks anywhere, and clicks go
    // through it to the row.
    m_text = new AutoHeightTextBrowser(OpenLink(), this);
    m_text->setObjectName(QStringLiteral("entryDevValue"));
    m_text->setWordWrapMode(QTextOption::WrapAnywhere);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps Tab from stopping at each value.
    m_text->setFocusPolicy(Qt::NoFocus);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(kitTextPixelSize(KitTextRole::bodySmall));
    // The font is set on the document and not on the widget, so it is the default for the plain
    // text set next.
    m_text->document()->setDefaultFont(mono);
    m_text->setPlainText(value);
    column->addWidget(m_caption);
    column->addWidget(m_text);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(18, 18);
    // The stretch of 1 gives the text column all spare width and leaves the icon at its fixed 18
    // pixels on the right.
    row->addLayout(column, 1);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    restyle();
}

// Takes the value from m_value, so the line breaks made for display never reach the clipboard.
void EntryDevRow::copy() {
    QGuiApplication::clipboard()->setText(m_value);
    AppSnackBar::show(this, tr("Copied to clipboard"));
}

void EntryDevRow::mouseReleaseEvent(QMouseEvent* event) {
    // Copies on release and only inside the row, so a press can be cancelled by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        copy();
    // The base handler leaves the event unaccepted and it travels on to the parent widgets. In the
    // developer section this does not fold the tile, which listens only to its header.
    QWidget::mouseReleaseEvent(event);
}

void EntryDevRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

// Colours the caption and the icon only; the value text is not touched here. The icon has its
// colour drawn in and so must be rendered again after a palette change.
void EntryDevRow::restyle() {
    const KitColorScheme& s = KitColorScheme::of(this);
    QPalette caption = m_caption->palette();
    caption.setColor(QPalette::WindowText, s.onSurfaceVariant());
    m_caption->setPalette(caption);
    m_icon->setPixmap(
        FontIcon::pixmap(QStringLiteral("content_copy"), 18, s.onSurfaceVariant(), devicePixelRatioF()));
}

} // namespace velkaris
