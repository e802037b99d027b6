// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "entry_private_locked_panel.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

namespace entry_private_locked_panel_detail {
// The placeholder lines' widths, as fractions of the card: a paragraph's
// ragged right edge.
constexpr double kPlaceholderLines[] = {0.92, 0.78, 0.86, 0.55};
constexpr int kPlaceholderTop = 22;
// The distance from the top of one line to the next: a bar of 10 pixels and a gap of 8.
constexpr int kPlaceholderStep = 18;
} // namespace entry_private_locked_panel_detail

namespace eplp = entry_private_locked_panel_detail;

// The child widgets are made without texts or colours; retranslate() and restyle() fill them in at
// the end and again on later changes. The panel is handed only the unlock callback, so it holds no
// content of the entry.
EntryPrivateLockedPanel::EntryPrivateLockedPanel(std::function<void()> onUnlock, QWidget* parent)
    : QFrame(parent), m_onUnlock(std::move(onUnlock)) {
    setObjectName(QStringLiteral("entryLockedPanel"));
    auto* column = new QVBoxLayout(this);
    // Leaves room for the placeholder lines that paintEvent() draws above the widgets. The top
    // margin is 22 + 4 * 18 + 8 = 102, while the last bar ends at 22 + 3 * 18 + 10 = 86, leaving
    // 16 pixels before the lock. The 4 is the number of entries in kPlaceholderLines and has to
    // change with it.
    column->setContentsMargins(20, eplp::kPlaceholderTop + 4 * eplp::kPlaceholderStep + 8, 20, 22);
    column->setSpacing(8);
    m_lock = new QLabel(this);
    m_lock->setFixedSize(36, 36);
    m_heading = new QLabel(this);
    QFont f = kitFont(KitTextRole::titleMedium, m_heading->font());
    f.setWeight(QFont::Bold);
    m_heading->setFont(f);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setFont(kitFont(KitTextRole::bodyMedium, m_text->font()));
    m_unlock = new QPushButton(this);
    m_unlock->setObjectName(QStringLiteral("entryUnlock"));
    m_unlock->setCursor(Qt::PointingHandCursor);
    m_unlock->setMinimumHeight(40);
    // The callback is a member and is looked up at the click. An empty one makes the button do
    // nothing.
    connect(m_unlock, &QPushButton::clicked, this, [this] {
        if (m_onUnlock)
            m_onUnlock();
    });
    column->addWidget(m_lock, 0, Qt::AlignHCenter);
    column->addWidget(m_heading, 0, Qt::AlignHCenter);
    column->addWidget(m_text);
    column->addSpacing(6);
    column->addWidget(m_unlock, 0, Qt::AlignHCenter);
    retranslate();
    restyle();
}

QString EntryPrivateLockedPanel::heading() const {
    return m_heading->text();
}

// Sets every visible text of the panel, so it serves both the constructor and a language change.
void EntryPrivateLockedPanel::retranslate() {
    m_heading->setText(tr("Private entry"));
    m_text->setText(tr("Content is hidden until you unlock with your PIN."));
    m_unlock->setText(tr("Unlock"));
}

// The lock pixmap, the button icon and the style sheet all hold fixed colours, so each is built
// anew for the current scheme. The style sheet names the button by its object name, which must
// stay "entryUnlock" for the rule to apply.
void EntryPrivateLockedPanel::restyle() {
    const KitColorScheme& s = KitColorScheme::of(this);
    m_lock->setPixmap(FontIcon::pixmap(QStringLiteral("lock"), 36, s.primary, devicePixelRatioF()));
    m_unlock->setIcon(FontIcon::icon(QStringLiteral("lock_open"), s.onPrimary));
    m_unlock->setStyleSheet(
        QStringLiteral("QPushButton#entryUnlock { background: %1; color: %2; border: none; "
                       "border-radius: 10px; padding: 6px 18px; font-weight: 600; }")
            .arg(s.primary.name(), s.onPrimary.name()));
    QPalette muted = m_text->palette();
    muted.setColor(QPalette::WindowText, s.onSurfaceVariant());
    m_text->setPalette(muted);
}

// Language and palette changes are handled apart: new texts need no new colours, and the reverse.
void EntryPrivateLockedPanel::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void EntryPrivateLockedPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& s = KitColorScheme::of(this);
    QPainterPath card;
    // Moved in by half a pixel so that the 1 pixel outline is not cut off at the edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(card, s.dark ? AppTheme::dark().cardColor() : AppTheme::light().cardColor());
    p.setPen(QPen(s.outlineVariant(), 1));
    p.drawPath(card);
    // The faded text the lock hides.
    p.setPen(Qt::NoPen);
    // The pen is switched off first, or each bar would get the card's outline. The bars are made
    // from fixed fractions and tell nothing about the length or shape of the real text.
    p.setBrush(withOpacity(s.onSurface, s.dark ? 0.10 : 0.07));
    // Takes off 20 pixels on each side, in line with the layout's side margins. At a width of 400
    // this leaves 360, so the first bar is 331.2 wide and the last 198.
    const double usable = width() - 40.0;
    int y = eplp::kPlaceholderTop;
    // The tops of the four bars come out at 22, 40, 58 and 76.
    for (double fraction : eplp::kPlaceholderLines) {
        p.drawRoundedRect(QRectF(20, y, usable * fraction, 10), 5, 5);
        y += eplp::kPlaceholderStep;
    }
}

} // namespace velkaris
