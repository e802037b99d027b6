// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "velkaris_sidebar_header.h"

#include "shared/widgets/app_logo.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/velkaris_wordmark.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velkaris {

VelkarisSidebarHeader::VelkarisSidebarHeader(bool compact, QString versionDisplay, QWidget* parent)
    : QWidget(parent), m_compact(compact), m_version(std::move(versionDisplay)) {
    setObjectName(QStringLiteral("velkarisSidebarHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    rebuild();
}

void VelkarisSidebarHeader::setCompact(bool compact) {
    // An unchanged value returns early, so the existing child widgets stay in place.
    if (compact == m_compact) return;
    m_compact = compact;
    rebuild();
}

// Replaces the logo and the text column with new ones sized for m_compact. The row layout is
// reused, so the constructor has to install it before the first call.
void VelkarisSidebarHeader::rebuild() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (item->widget()) {
            // deleteLater() waits for the event loop; without hiding, the old widget could still
            // show beside its replacement.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    m_logo = new AppLogo(m_compact ? 28 : 36, this);
    row->addWidget(m_logo, 0, Qt::AlignVCenter);
    auto* column = new QWidget(this);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(1);
    m_wordmark = new VelkarisWordmark(m_compact ? 16 : 18, column);
    col->addWidget(m_wordmark, 0, Qt::AlignLeft);
    m_versionLabel = new QLabel(column);
    m_versionLabel->setObjectName(QStringLiteral("sidebarVersion"));
    QFont f = kitFont(KitTextRole::labelSmall, font());
    if (m_compact) f.setPixelSize(10);
    m_versionLabel->setFont(f);
    col->addWidget(m_versionLabel, 0, Qt::AlignLeft);
    row->addWidget(column, 1, Qt::AlignVCenter);
    // The new label has neither text nor colour until this call.
    retranslate();
}

QString VelkarisSidebarHeader::versionText() const {
    return m_version.isEmpty() ? tr("Version …") : tr("Version %1").arg(m_version);
}

void VelkarisSidebarHeader::retranslate() {
    // The label is null until the first rebuild().
    if (!m_versionLabel) return;
    m_versionLabel->setText(versionText());
    QPalette pal = m_versionLabel->palette();
    // A colour set on the label's own palette no longer follows the parent's, so changeEvent()
    // comes back here on PaletteChange as well as LanguageChange.
    pal.setColor(QPalette::WindowText, KitColorScheme::of(this).onSurfaceVariant());
    m_versionLabel->setPalette(pal);
}

void VelkarisSidebarHeader::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) retranslate();
}

} // namespace velkaris
