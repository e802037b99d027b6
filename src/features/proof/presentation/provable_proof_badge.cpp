// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "provable_proof_badge.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velkaris {

namespace provable_proof_badge_detail {

// An entry without a status gets its own icon. The switch lists the enumerators without a default,
// so a compiler that warns about unhandled ones can point here when a status is added.
const char* iconFor(std::optional<ProofStatus> status) {
    if (!status) return "verified_user";
    switch (*status) {
    case ProofStatus::pending:
        return "hourglass_top";
    case ProofStatus::confirmed:
        return "verified";
    case ProofStatus::stale:
        return "warning_amber";
    case ProofStatus::failed:
        return "error_outline";
    }
    // Reached only by a value outside the four enumerators; it gets the same icon as no status.
    return "verified_user";
}

// The header row is one tap target.
class HeaderRow : public QWidget {
public:
    // `onTap` must not be empty: the release handler calls it unchecked, and an empty
    // std::function throws when called.
    HeaderRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("proofBadgeHeader"));
    }

protected:
    // The tap counts on release, and only inside the row, so a press that is dragged off and let
    // go elsewhere does nothing. In a row 40 pixels high, a release at y = 45 is ignored.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// Entry i belongs to text line i in redraw() and to row i built by the constructor. All three must
// keep the same length and order.
constexpr const char* kProvidesIcons[] = {"schedule", "fingerprint", "lock_outline"};

} // namespace provable_proof_badge_detail
namespace ppbd = provable_proof_badge_detail;

// Builds the widget tree once; texts, colours, icons and visibility come from redraw(). `child`
// may be null, and `onExpansionChanged` may be empty.
ProvableProofBadge::ProvableProofBadge(std::optional<ProofStatus> status, bool available, bool expanded,
                                       std::function<void(bool)> onExpansionChanged, QWidget* child,
                                       QWidget* parent)
    : QFrame(parent), m_status(status), m_available(available), m_expanded(expanded),
      m_onExpansionChanged(std::move(onExpansionChanged)) {
    setObjectName(QStringLiteral("provableProofBadge"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    // The lambda holds a bare `this`; the header is a child of the badge, so it does not outlive
    // it.
    auto* header = new ppbd::HeaderRow([this] { tapHeader(); }, this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    m_icon = new QLabel(header);
    m_icon->setFixedSize(20, 20);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("proofStatusTitle"));
    m_subtitle = new QLabel(header);
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_chevron = new QLabel(header);
    m_chevron->setFixedSize(20, 20);
    headerRow->addWidget(m_icon, 0, Qt::AlignTop);
    headerRow->addLayout(texts, 1);
    headerRow->addWidget(m_chevron, 0, Qt::AlignVCenter);
    column->addWidget(header);

    // Everything below the header sits in this one widget, so a single visibility flag folds it
    // all away, the caller's `child` included.
    m_details = new QWidget(this);
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(6);
    m_divider = new QFrame(m_details);
    m_divider->setFixedHeight(1);
    details->addWidget(m_divider);
    m_provides = new QLabel(m_details);
    details->addWidget(m_provides);
    // Both lists are filled in step here, because redraw() addresses them by the same index from 0
    // to 2.
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* icon = new QLabel(m_details);
        icon->setFixedSize(16, 16);
        auto* text = new QLabel(m_details);
        text->setWordWrap(true);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        details->addLayout(row);
        m_rowIcons.append(icon);
        m_rowTexts.append(text);
    }
    m_unavailable = new QLabel(m_details);
    m_unavailable->setObjectName(QStringLiteral("proofUnavailableNote"));
    m_unavailable->setWordWrap(true);
    details->addWidget(m_unavailable);
    // The details take ownership of `child`: it is deleted along with them, so the caller must not
    // delete it after the badge is gone.
    if (child) {
        child->setParent(m_details);
        details->addWidget(child);
    }
    column->addWidget(m_details);
    // Must stay last: redraw() writes to all the labels and both row lists created above.
    redraw();
}

void ProvableProofBadge::setStatus(std::optional<ProofStatus> status) {
    m_status = status;
    redraw();
}

// Changes only the note in the details; title, subtitle and status icon depend on the status
// alone.
void ProvableProofBadge::setAvailable(bool available) {
    m_available = available;
    redraw();
}

// The early return keeps a repeated call with the same value from restarting the fade. redraw()
// goes first, so the details are already shown when the fade is set up.
void ProvableProofBadge::setExpanded(bool expanded) {
    if (m_expanded == expanded) return;
    m_expanded = expanded;
    redraw();
    fadeDetails();
}

void ProvableProofBadge::fadeDetails() {
    // The details fade in while they open; closing takes them away at once,
    // so the card's height never waits for an animation.
    if (!m_expanded || !isVisible()) return;
    // The widget owns its effect and deletes the previous one when a new one is set. The animation
    // is a child of the effect, so it goes too: reopening after 120 ms of a 200 ms fade drops the
    // old animation before its finished handler could remove the new effect.
    auto* effect = new QGraphicsOpacityEffect(m_details);
    effect->setOpacity(0);
    m_details->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(200);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QPointer<QWidget> details(m_details);
    connect(fade, &QPropertyAnimation::finished, m_details, [details] {
        // Painting through an effect costs on every frame: drop it once done.
        if (details) details->setGraphicsEffect(nullptr);
    });
    fade->start();
}

// Leaves `m_expanded` untouched; the card changes only when the owner answers with setExpanded().
// Until then a second tap asks for the same state again: while collapsed, both pass true.
void ProvableProofBadge::tapHeader() {
    if (m_onExpansionChanged) m_onExpansionChanged(!m_expanded);
}

QString ProvableProofBadge::title() const { return m_title->text(); }
QString ProvableProofBadge::subtitle() const { return m_subtitle->text(); }
// Both conditions are needed: isHidden() reports only the note's own flag, which stays clear while
// a collapsed parent conceals it. It also gives the right answer before the badge is on screen,
// where isVisible() would be false.
bool ProvableProofBadge::showsUnavailableNote() const { return m_expanded && !m_unavailable->isHidden(); }

QColor ProvableProofBadge::statusColor(std::optional<ProofStatus> status) {
    if (!status) return QColor(0x45, 0x5A, 0x64); // blue grey 700
    switch (*status) {
    case ProofStatus::pending:
        return QColor(0xEF, 0x6C, 0x00); // orange 800
    case ProofStatus::confirmed:
        return QColor(0x38, 0x8E, 0x3C); // green 700
    case ProofStatus::stale:
        return QColor(0xFF, 0x6F, 0x00); // amber 900
    case ProofStatus::failed:
        return QColor(0xD3, 0x2F, 0x2F); // red 700
    }
    return QColor(0x45, 0x5A, 0x64);
}

// Derives the whole appearance from the three state members, so the setters can be called in any
// order and repeating it is harmless. Pixmaps are rendered anew each time for the current device
// pixel ratio.
void ProvableProofBadge::redraw() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_icon->setPixmap(FontIcon::pixmap(QString::fromLatin1(ppbd::iconFor(m_status)), 20, statusColor(m_status),
                                       devicePixelRatioF()));
    // A new status needs its texts here as well as a case in iconFor() and statusColor().
    if (!m_status) {
        m_title->setText(tr("Can be proven"));
        m_subtitle->setText(tr("Tap to see what a blockchain proof provides"));
    } else {
        switch (*m_status) {
        case ProofStatus::pending:
            m_title->setText(tr("Pending"));
            m_subtitle->setText(tr("Proof submitted — awaiting confirmation"));
            break;
        case ProofStatus::confirmed:
            m_title->setText(tr("Proven"));
            m_subtitle->setText(tr("Blockchain proof is active for this entry"));
            break;
        case ProofStatus::stale:
            m_title->setText(tr("Outdated"));
            m_subtitle->setText(tr("Content changed since the last proof"));
            break;
        case ProofStatus::failed:
            m_title->setText(tr("Failed"));
            m_subtitle->setText(tr("Last proof attempt did not complete"));
            break;
        }
    }
    QFont titleFont = kitFont(KitTextRole::bodyMedium, font());
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    // Label colours go through style sheets, as the application's own sheet
    // colours labels.
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurface.name()));
    const QFont small = kitFont(KitTextRole::bodySmall, font());
    const QString muted = QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant().name());
    m_subtitle->setFont(small);
    m_subtitle->setStyleSheet(muted);
    m_chevron->setPixmap(FontIcon::pixmap(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                          20, scheme.onSurfaceVariant(), devicePixelRatioF()));

    QFont heading = kitFont(KitTextRole::labelSmall, font());
    heading.setWeight(QFont::Bold);
    m_provides->setFont(heading);
    m_provides->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.primary.name()));
    m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(scheme.outlineVariant().name()));
    m_provides->setText(tr("What a proof provides"));
    const QStringList lines{
        tr("Proof that this entry existed at a specific point in time"),
        tr("Proof that the content has not been altered since registration"),
        tr("No confidential data leaves your device — only a digital fingerprint is stored"),
    };
    for (int i = 0; i < 3; ++i) {
        m_rowIcons[i]->setPixmap(FontIcon::pixmap(QString::fromLatin1(ppbd::kProvidesIcons[i]), 16, scheme.primary,
                                                  devicePixelRatioF()));
        m_rowTexts[i]->setText(lines[i]);
        m_rowTexts[i]->setFont(small);
    }
    m_unavailable->setText(tr("Proof is not available in this build."));
    m_unavailable->setFont(small);
    m_unavailable->setStyleSheet(muted);
    m_unavailable->setVisible(!m_available);
    // Hidden widgets take no room in the layout, so a collapsed card shrinks to its header and
    // margins.
    m_details->setVisible(m_expanded);
    // The card's ground is painted by the badge itself, so changes to its labels alone would not
    // be sure to repaint it.
    update();
}

// The colour is looked up at paint time rather than stored, so the ground follows the theme.
void ProvableProofBadge::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, withOpacity(KitColorScheme::of(this).primaryContainer, 0.22));
}

// A palette change needs a full redraw because the style sheets and pixmaps hold fixed colours
// taken from the old scheme. redraw() restyles only child widgets, so it does not raise another
// palette change on the badge.
void ProvableProofBadge::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) redraw();
}

} // namespace velkaris
