// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "proof_status_badge.h"

#include "features/home/presentation/home_icons.h"
#include "shared/widgets/font_icon.h"

#include <QEvent>
#include <QPainter>

namespace velkaris {

// Paints one glyph for an optional status fixed at construction. The colour, the icon and the
// tooltip each come from a static lookup by status, so other code can use the same mapping without
// a badge. Without a status the widget shrinks to nothing, has no tooltip and paints nothing.
ProofStatusBadge::ProofStatusBadge(std::optional<ProofStatus> status, QWidget* parent)
    : QWidget(parent), m_status(status) {
    setObjectName(QStringLiteral("proofStatusBadge"));
    // The size is fixed once, which holds because the status is not changed after construction.
    setFixedSize(sizeHint());
    if (m_status) setToolTip(tooltipOf(*m_status));
}

QSize ProofStatusBadge::sizeHint() const { return m_status ? QSize(kSize, kSize) : QSize(0, 0); }

QColor ProofStatusBadge::colorOf(ProofStatus status) {
    switch (status) {
    case ProofStatus::pending: return QColor(0xEF, 0x6C, 0x00);
    case ProofStatus::confirmed: return QColor(0x38, 0x8E, 0x3C);
    case ProofStatus::failed: return QColor(0xD3, 0x2F, 0x2F);
    case ProofStatus::stale: return QColor(0xFF, 0x6F, 0x00);
    }
    return {};
}

QString ProofStatusBadge::iconOf(ProofStatus status) {
    switch (status) {
    // The candidates are names of glyphs, handed over in order of preference.
    case ProofStatus::pending: return HomeIcons::pick({"hourglass_top", "hourglass_empty"});
    case ProofStatus::confirmed: return HomeIcons::pick({"verified"});
    case ProofStatus::failed: return HomeIcons::pick({"error"});
    case ProofStatus::stale: return HomeIcons::pick({"warning"});
    }
    return {};
}

QString ProofStatusBadge::tooltipOf(ProofStatus status) {
    switch (status) {
    case ProofStatus::pending: return tr("Pending");
    case ProofStatus::confirmed: return tr("Proven");
    case ProofStatus::failed: return tr("Failed");
    case ProofStatus::stale: return tr("Outdated");
    }
    return {};
}

void ProofStatusBadge::paintEvent(QPaintEvent*) {
    if (!m_status) return;
    QPainter p(this);
    FontIcon::paint(p, iconOf(*m_status), QRectF(rect()), colorOf(*m_status));
}

// The tooltip is stored as finished text, so a new language needs it set again; colour and icon do
// not depend on the language.
void ProofStatusBadge::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_status) setToolTip(tooltipOf(*m_status));
}

} // namespace velkaris
