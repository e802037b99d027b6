#include "backup_known_file_card.h"

#include "shared/utils/entry_date_labels.h"
#include "shared/widgets/clamped_text_label.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

BackupKnownFileCard::BackupKnownFileCard(Config config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)) {
    setObjectName(QStringLiteral("backupKnownFileCard"));
    const QFileInfo info(m_config.path);
    m_exists = info.exists() && info.isFile();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(14);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(24, 24);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(info.fileName(), this);
    m_subtitle = new ClampedTextLabel(2, this);
    m_subtitle->setText(subtitle());
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    if (m_config.developerMode) {
        m_analyze = new QToolButton(this);
        m_analyze->setObjectName(QStringLiteral("backupAnalyzeFile"));
        m_analyze->setAutoRaise(true);
        m_analyze->setIconSize(QSize(20, 20));
        connect(m_analyze, &QToolButton::clicked, this, [this] {
            if (m_config.onAnalyze)
                m_config.onAnalyze(m_config.path);
        });
        row->addWidget(m_analyze, 0, Qt::AlignVCenter);
    }
    m_chevron = new QLabel(this);
    m_chevron->setFixedSize(20, 20);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    setBusy(false);
    retranslate();
    restyle();
}

QString BackupKnownFileCard::subtitle() const {
    const QFileInfo info(m_config.path);
    if (!m_exists || !m_config.showModifiedTime)
        return m_config.path;
    // A German interface reads German month names and day-first order
    // ("1. März 2026 14:05"); otherwise the US form ("Mar 1, 2026 14:05").
    const QLocale locale;
    const QDateTime local = info.lastModified().toLocalTime();
    const QString when = locale.language() == QLocale::German
                             ? locale.toString(local, QStringLiteral("d. MMM yyyy HH:mm"))
                             : EntryDateLabels::usShortDateTime(info.lastModified());
    return when + QStringLiteral(" · ") + m_config.path;
}

void BackupKnownFileCard::setBusy(bool busy) {
    setEnabled(!busy && m_exists);
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_analyze)
        m_analyze->setEnabled(!busy && m_exists);
}

void BackupKnownFileCard::retranslate() {
    if (m_analyze)
        m_analyze->setToolTip(tr("Analyze backup"));
}

void BackupKnownFileCard::restyle() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const qreal dpr = devicePixelRatioF();
    const QColor accent = isEnabled() ? scheme.primary : scheme.onSurfaceVariant();
    m_icon->setPixmap(FontIcon::pixmap(u"backup", 24, accent, dpr));
    m_chevron->setPixmap(FontIcon::pixmap(u"chevron_right", 20, scheme.onSurfaceVariant(), dpr));
    if (m_analyze)
        m_analyze->setIcon(FontIcon::icon(u"analytics", scheme.onSurfaceVariant()));
    m_title->setFont(kitFont(KitTextRole::bodyMedium, font()));
    m_subtitle->setFont(kitFont(KitTextRole::bodySmall, font()));
    m_subtitle->setColor(scheme.onSurfaceVariant());
}

void BackupKnownFileCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()) &&
        m_config.onRestore)
        m_config.onRestore(m_config.path);
    QWidget::mouseReleaseEvent(event);
}

void BackupKnownFileCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(shape, scheme.dark ? scheme.surfaceContainerHighest : QColor(Qt::white));
    p.setPen(QPen(scheme.outlineVariant(), 1));
    p.drawPath(shape);
}

void BackupKnownFileCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange ||
        event->type() == QEvent::FontChange)
        restyle();
}

} // namespace velkaris
