// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "entry_proof_panel.h"

#include "core/di/provider_watch.h"
#include "core/refresh/home_refresh.h"
#include "features/proof/data/proof_service.h"
#include "features/proof/presentation/prove_entry_flow.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velkaris {

namespace entry_proof_panel_detail {

struct StatusHeader {
    const char* icon;
    QColor color;
};

// Status colours are fixed shades, the same in both themes.
StatusHeader proofHeaderFor(std::optional<ProofStatus> status) {
    if (!status)
        return {"verified_user", QColor(0x45, 0x5A, 0x64)};
    switch (*status) {
    case ProofStatus::pending:
        return {"hourglass_top", QColor(0xEF, 0x6C, 0x00)};
    case ProofStatus::confirmed:
        return {"verified", QColor(0x38, 0x8E, 0x3C)};
    case ProofStatus::stale:
        return {"warning_amber", QColor(0xFF, 0x6F, 0x00)};
    case ProofStatus::failed:
        return {"error_outline", QColor(0xD3, 0x2F, 0x2F)};
    }
    return {"verified_user", QColor(0x45, 0x5A, 0x64)};
}

// The header row is one tap target.
class ProofHeaderRow : public QWidget {
public:
    explicit ProofHeaderRow(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace entry_proof_panel_detail

namespace eppd = entry_proof_panel_detail;

EntryProofPanel::EntryProofPanel(ProviderContainer& container, EntryWithTags entry, int reloadToken,
                                 bool privateLocked, QWidget* parent)
    : QFrame(parent), m_container(container), m_entry(std::move(entry)), m_reloadToken(reloadToken),
      m_privateLocked(privateLocked) {
    setObjectName(QStringLiteral("entryProofPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    // The loading strip: 48 points high, a small ring in its middle.
    auto* strip = new QWidget(m_pages);
    strip->setFixedHeight(48);
    auto* stripLayout = new QHBoxLayout(strip);
    auto* ring = new ProgressRing(18, 2, strip);
    stripLayout->addStretch();
    stripLayout->addWidget(ring);
    stripLayout->addStretch();
    m_pages->addWidget(strip);

    auto* card = new QWidget(m_pages);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    m_header = new eppd::ProofHeaderRow(
        [this] {
            m_expanded = !m_expanded;
            redraw();
        },
        card);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    m_icon = new QLabel(m_header);
    m_icon->setFixedSize(20, 20);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(m_header);
    m_title->setObjectName(QStringLiteral("proofStatusTitle"));
    m_subtitle = new QLabel(m_header);
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_chevron = new QLabel(m_header);
    m_chevron->setFixedSize(20, 20);
    headerRow->addWidget(m_icon, 0, Qt::AlignTop);
    headerRow->addLayout(texts, 1);
    headerRow->addWidget(m_chevron, 0, Qt::AlignVCenter);
    column->addWidget(m_header);

    m_details = new QWidget(card);
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 4, 0, 0);
    details->setSpacing(8);
    m_unavailable = new QLabel(m_details);
    m_unavailable->setWordWrap(true);
    m_registered = new QLabel(m_details);
    m_hint = new QLabel(m_details);
    m_hint->setObjectName(QStringLiteral("proofHint"));
    m_hint->setWordWrap(true);
    m_hint->setMargin(10);
    m_hintButton = new QPushButton(m_details);
    m_hintButton->setObjectName(QStringLiteral("proofHintButton"));
    connect(m_hintButton, &QPushButton::clicked, this, [this] {
        if (const auto text = hint())
            AppSnackBar::show(this, *text);
    });
    details->addWidget(m_unavailable);
    details->addWidget(m_registered);
    details->addWidget(m_hint);
    details->addWidget(m_hintButton, 0, Qt::AlignLeft);
    column->addWidget(m_details);
    m_pages->addWidget(card);

    auto epoch = watchProvider(container, proofPanelRefreshEpochProvider, this, [this] { epochChanged(); });
    m_epoch = epoch->value()->state();
    redraw();
    load();
}

void EntryProofPanel::setReloadToken(int token) {
    if (token == m_reloadToken)
        return;
    m_reloadToken = token;
    load();
}

QCoro::Task<> EntryProofPanel::load() {
    QPointer<EntryProofPanel> self(this);
    ++m_loads;
    m_loading = true;
    redraw();
    std::shared_ptr<ProofService> service = m_container.read(proofServiceProvider);
    std::optional<ProofRecord> record;
    try {
        auto task = service->latestProof(m_entry.entry.id);
        record = co_await std::move(task);
    } catch (...) {
        // Left in the loading strip until the next load succeeds.
        co_return;
    }
    if (!self)
        co_return;
    m_record = record;
    m_loading = false;
    if (m_record && (m_record->status == ProofStatus::stale || m_record->status == ProofStatus::failed))
        m_expanded = true;
    redraw();
    if (m_reloadQueued) {
        m_reloadQueued = false;
        co_await load();
    }
}

void EntryProofPanel::requestReconciliationReload() {
    if (m_loading) {
        m_reloadQueued = true;
    } else {
        load();
    }
}

void EntryProofPanel::epochChanged() {
    const int value = m_container.read(proofPanelRefreshEpochProvider)->state();
    if (value == m_epoch)
        return;
    m_epoch = value;
    QTimer::singleShot(0, this, [this] { requestReconciliationReload(); });
}

std::optional<QString> EntryProofPanel::hint() const {
    const std::shared_ptr<ProofService> service = m_container.read(proofServiceProvider);
    const bool canCreate = m_container.read(canCreateProofProvider)->state();
    std::optional<ProofStatus> status;
    if (m_record)
        status = m_record->status;
    return proofUnavailableUserMessage(*service, status, canCreate, m_privateLocked);
}

bool EntryProofPanel::hintDue() const {
    if (!hint())
        return false;
    return m_privateLocked || !m_record || m_record->status == ProofStatus::stale ||
           m_record->status == ProofStatus::failed;
}

QString EntryProofPanel::statusTitle() const {
    return m_title->text();
}

QString EntryProofPanel::hintText() const {
    return m_hint->isHidden() ? QString() : m_hint->text();
}

void EntryProofPanel::redraw() {
    m_pages->setCurrentIndex(m_loading ? 0 : 1);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    std::optional<ProofStatus> status;
    if (m_record)
        status = m_record->status;
    const eppd::StatusHeader header = eppd::proofHeaderFor(status);
    m_icon->setPixmap(
        FontIcon::pixmap(QString::fromLatin1(header.icon), 20, header.color, devicePixelRatioF()));
    if (!status) {
        m_title->setText(tr("Can be proven"));
        m_subtitle->setText(tr("Tap to see what a blockchain proof provides"));
    } else {
        switch (*status) {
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
    m_subtitle->setFont(kitFont(KitTextRole::bodySmall, font()));
    QPalette muted = palette();
    muted.setColor(QPalette::WindowText, scheme.onSurfaceVariant());
    m_subtitle->setPalette(muted);
    m_unavailable->setPalette(muted);
    m_registered->setPalette(muted);
    m_unavailable->setFont(kitFont(KitTextRole::bodySmall, font()));
    m_registered->setFont(kitFont(KitTextRole::bodySmall, font()));

    // While a hint is due the card stays open.
    const bool due = !m_loading && hintDue();
    if (due)
        m_expanded = true;
    m_chevron->setPixmap(
        FontIcon::pixmap(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 20,
                         scheme.onSurfaceVariant(), devicePixelRatioF()));
    m_details->setVisible(m_expanded);
    const std::shared_ptr<ProofService> service = m_container.read(proofServiceProvider);
    m_unavailable->setText(tr("Proof is not available in this build."));
    m_unavailable->setVisible(!service->isConfigured());
    if (m_record && m_record->registeredAt) {
        const QDateTime when = m_record->registeredAt->toLocalDateTime();
        m_registered->setText(tr("Registered: ") + QLocale().toString(when, QLocale::ShortFormat));
        m_registered->show();
    } else {
        m_registered->hide();
    }
    const std::optional<QString> text = hint();
    m_hint->setText(text.value_or(QString()));
    m_hint->setVisible(due);
    m_hint->setStyleSheet(QStringLiteral("QLabel#proofHint { background: %1; border-radius: 10px; }")
                              .arg(withOpacity(scheme.errorContainerOrError(), 0.35).name(QColor::HexArgb)));
    m_hintButton->setText(tr("Create proof"));
    m_hintButton->setIcon(FontIcon::icon(QStringLiteral("fingerprint"), scheme.primary));
    m_hintButton->setVisible(due);
    // Outlined: it only says why proving is not offered.
    m_hintButton->setStyleSheet(
        QStringLiteral("QPushButton#proofHintButton { background: transparent; color: %1; "
                       "border: 1px solid %1; }")
            .arg(scheme.primary.name()));
    update();
}

void EntryProofPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (m_loading)
        return;
    // The card: the primary container at 22 % on rounded corners.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, withOpacity(KitColorScheme::of(this).primaryContainer, 0.22));
}

void EntryProofPanel::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        redraw();
}

} // namespace velkaris
