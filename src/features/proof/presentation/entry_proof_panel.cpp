// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "entry_proof_panel.h"

#include "core/blockchain/contract_config.h"
#include "core/debug/secret_redaction.h"
#include "core/di/provider_watch.h"
#include "core/refresh/home_refresh.h"
#include "core/security/developer_mode.h"
#include "features/proof/data/proof_certificate_service.h"
#include "features/proof/data/proof_service.h"
#include "features/proof/domain/proof_export_package.h"
#include "proof_testnet_info_banner.h"
#include "shared/utils/entry_date_labels.h"
#include "provable_proof_badge.h"
#include "prove_entry_flow.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/brand_link_line.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/lumivex_verified_micro_tag.h"
#include "shared/widgets/progress_ring.h"

#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velkaris {

// Builds the widgets once and leaves their changing texts, colours and visibility to redraw(). The
// stack gets the loading strip first and the content second, and redraw() addresses them by these
// positions, 0 and 1. The provider watchers are in place before the first load() starts.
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
    stripLayout->addStretch();
    stripLayout->addWidget(new ProgressRing(18, 2, strip));
    stripLayout->addStretch();
    m_pages->addWidget(strip);

    auto* content = new QWidget(m_pages);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The tag keeps its own width; its row goes with it.
    m_verifiedRow = new QWidget(content);
    auto* tagRow = new QHBoxLayout(m_verifiedRow);
    tagRow->setContentsMargins(0, 0, 0, 0);
    m_verifiedTag = new LumivexVerifiedMicroTag(openLinksThrough(container), m_verifiedRow);
    tagRow->addWidget(m_verifiedTag);
    tagRow->addStretch(1);
    column->addWidget(m_verifiedRow);
    m_network = new QLabel(content);
    m_network->setObjectName(QStringLiteral("proofNetworkLine"));
    column->addWidget(m_network);
    m_testnet = new ProofTestnetInfoBanner(content);
    column->addWidget(m_testnet);

    // The badge's details: registration, developer id, hint and actions.
    auto* details = new QWidget;
    auto* detailColumn = new QVBoxLayout(details);
    detailColumn->setContentsMargins(0, 4, 0, 0);
    detailColumn->setSpacing(8);
    m_registered = new QLabel(details);
    m_registered->setObjectName(QStringLiteral("proofRegistered"));
    m_chainProofId = new QLabel(details);
    m_chainProofId->setObjectName(QStringLiteral("proofChainProofId"));
    m_chainProofId->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_hint = new QLabel(details);
    m_hint->setObjectName(QStringLiteral("proofHint"));
    m_hint->setWordWrap(true);
    m_hint->setMargin(10);
    detailColumn->addWidget(m_registered);
    detailColumn->addWidget(m_chainProofId);
    detailColumn->addWidget(m_hint);
    auto* actions = new QWidget(details);
    auto* flow = new FlowLayout(8, 8, actions);
    flow->setContentsMargins(0, 0, 0, 0);
    // Creation order is the order in the flow. The object names matter beyond lookup: the style
    // sheets in redraw() select the buttons by them.
    const auto button = [actions, flow](const char* name) {
        auto* b = new QPushButton(actions);
        b->setObjectName(QString::fromLatin1(name));
        flow->addWidget(b);
        return b;
    };
    m_prove = button("proofProveButton");
    m_hintButton = button("proofHintButton");
    m_copyHashes = button("proofCopyHashesButton");
    m_copyWithText = button("proofCopyWithTextButton");
    m_certificate = button("proofCertificateButton");
    // Placed right after the certificate button, so the ring appears where the button was when
    // redraw() swaps the two during an export.
    m_certificateRing = new ProgressRing(16, 2, actions);
    flow->addWidget(m_certificateRing);
    detailColumn->addWidget(actions);
    connect(m_prove, &QPushButton::clicked, this, [this] { prove(); });
    connect(m_hintButton, &QPushButton::clicked, this, [this] {
        if (const auto text = hint()) AppSnackBar::show(this, *text);
    });
    connect(m_copyHashes, &QPushButton::clicked, this, [this] { exportJson(false); });
    connect(m_copyWithText, &QPushButton::clicked, this, [this] { exportJson(true); });
    connect(m_certificate, &QPushButton::clicked, this, [this] { exportCertificate(); });

    // The callback records the user's choice to open or close the card, but redraw() sets it back
    // to open while a hint is due.
    m_badge = new ProvableProofBadge(
        std::nullopt, true, false,
        [this](bool expanded) {
            m_expanded = expanded;
            redraw();
        },
        details, content);
    column->addWidget(m_badge);
    m_pages->addWidget(content);

    auto epoch = watchProvider(container, proofPanelRefreshEpochProvider, this, [this] { epochChanged(); });
    m_epoch = epoch->value()->state();
    // These two states affect what is offered, not the record, so a change needs a redraw but no
    // new read.
    watchProvider(container, effectiveDeveloperModeProvider, this, [this] { redraw(); });
    watchProvider(container, canCreateProofProvider, this, [this] { redraw(); });
    redraw();
    load();
}

// Takes over a new version of the entry. The ids are compared before the move replaces the old
// one. With the same id the record stays and no redraw is needed, since redraw() shows nothing
// taken from m_entry; the exports read it when they run.
void EntryProofPanel::setEntry(EntryWithTags entry) {
    const bool another = entry.entry.id != m_entry.entry.id;
    m_entry = std::move(entry);
    // The record shown belongs to the entry it was read for.
    if (another) load();
}

// The token is only compared for difference, so a caller forces a new read by passing any other
// value, larger or smaller.
void EntryProofPanel::setReloadToken(int token) {
    if (token == m_reloadToken) return;
    m_reloadToken = token;
    load();
}

// Reads the latest proof of the entry and shows it. The strip is up from the first redraw() until
// the read succeeds. The panel may be destroyed while the coroutine waits, so a guarded pointer is
// tested before members are touched again.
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
    if (!self) co_return;
    m_record = record;
    m_loading = false;
    // A stale or failed proof opens its card by itself. Other statuses leave the card as it was.
    if (m_record && (m_record->status == ProofStatus::stale || m_record->status == ProofStatus::failed))
        m_expanded = true;
    redraw();
    if (m_reloadQueued) {
        // Cleared before the call, because the nested load() tests the same flag at its end and
        // would otherwise start over without end.
        m_reloadQueued = false;
        co_await load();
    }
}

// Requests that arrive during a read are folded into one: three of them just set the flag three
// times, and load() runs once more after its read succeeds.
void EntryProofPanel::requestReconciliationReload() {
    if (m_loading) {
        m_reloadQueued = true;
    } else {
        load();
    }
}

void EntryProofPanel::epochChanged() {
    const int value = m_container.read(proofPanelRefreshEpochProvider)->state();
    if (value == m_epoch) return;
    m_epoch = value;
    // The reload waits for a later turn of the event loop, outside the provider's notification.
    // With the panel as context object, the timer's call is dropped if the panel is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { requestReconciliationReload(); });
}

// Works out the text from the current providers, the record's status and the private lock. Nothing
// is cached, so redraw() and the hint button each get the state of the moment.
std::optional<QString> EntryProofPanel::hint() const {
    const std::shared_ptr<ProofService> service = m_container.read(proofServiceProvider);
    const bool canCreate = m_container.read(canCreateProofProvider)->state();
    std::optional<ProofStatus> status;
    if (m_record) status = m_record->status;
    return proofUnavailableUserMessage(*service, status, canCreate, m_privateLocked);
}

// Having a text is not enough to show it. On an unlocked entry with a confirmed or pending proof
// the hint stays away even if hint() returns one; with no record, a stale or failed one, or a
// locked entry it is shown.
bool EntryProofPanel::hintDue() const {
    if (!hint()) return false;
    return m_privateLocked || !m_record || m_record->status == ProofStatus::stale ||
           m_record->status == ProofStatus::failed;
}

QString EntryProofPanel::statusTitle() const { return m_badge->title(); }

// isHidden() reflects the label's own setting from redraw(). isVisible() would also be false while
// the loading page is in front or the window is not shown, and the text would seem to be missing.
QString EntryProofPanel::hintText() const { return m_hint->isHidden() ? QString() : m_hint->text(); }

// The condition both exports test before they dereference m_record. Confirmed status alone does
// not suffice; the record must also carry a verification time.
bool EntryProofPanel::exportable() const {
    return m_record && m_record->status == ProofStatus::confirmed && m_record->verifiedAt;
}

// Runs the prove flow and reports its outcome. m_proving stays set while the flow runs, which
// makes redraw() disable the button and so prevents a second start from it.
QCoro::Task<> EntryProofPanel::prove() {
    QPointer<EntryProofPanel> self(this);
    m_proving = true;
    redraw();
    auto flow = runProveEntryFlow(this, m_entry, m_container, false);
    const ProveEntryFlowResult result = co_await std::move(flow);
    if (!self) co_return;
    m_proving = false;
    redraw();
    // Tested on its own because a cancelled result carries no error and would otherwise fall
    // through to the success message.
    if (result.cancelled) co_return;
    if (result.error) {
        AppSnackBar::show(this, tr("Error: ") + *result.error);
        co_return;
    }
    // The record is read again before the message appears. load() waits too, hence the second test
    // of the pointer.
    co_await load();
    if (!self) co_return;
    if (result.record && result.record->status == ProofStatus::pending) {
        AppSnackBar::show(this, tr("Proof submitted — confirmation in progress."));
    } else {
        AppSnackBar::show(this, tr("Proof created successfully."));
    }
}

void EntryProofPanel::exportJson(bool includeContent) {
    if (!exportable()) return;
    const ProofExportPackage package =
        ProofExportPackage::fromProof(*m_record, includeContent, m_entry.entry.content, m_entry.entry.title,
                                      m_entry.tags, m_entry.entry.source);
    QGuiApplication::clipboard()->setText(package.toJsonString());
    AppSnackBar::show(this, tr("Proof JSON copied to clipboard."));
}

// Has the certificate PDF made and saved, with the ring shown in place of the button meanwhile. A
// failure ends in a snack bar, and both outcomes reach the reset after the try block, so the ring
// does not stay behind on a living panel.
QCoro::Task<> EntryProofPanel::exportCertificate() {
    if (!exportable()) co_return;
    QPointer<EntryProofPanel> self(this);
    m_exportingCertificate = true;
    redraw();
    // QLocale names use an underscore: "de_DE" becomes "de-DE".
    const QString languageTag = QLocale().name().replace(QLatin1Char('_'), QLatin1Char('-'));
    try {
        ProofCertificateService service;
        auto saving = service.shareCertificate(window(), m_container.read(fileDialogsProvider), m_entry,
                                               languageTag, *m_record);
        const std::optional<QString> saved = co_await std::move(saving);
        if (self && saved) AppSnackBar::show(this, tr("Proof certificate PDF saved."));
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (self) AppSnackBar::show(this, tr("Error: ") + text);
    }
    if (!self) co_return;
    m_exportingCertificate = false;
    redraw();
}

// Brings the widgets in line with the members and the providers, reading the latter afresh on each
// call. Texts are set here and not in the constructor, so that a language change reaches them. It
// also writes m_expanded, which has to happen before the badge is given that value.
void EntryProofPanel::redraw() {
    m_pages->setCurrentIndex(m_loading ? 0 : 1);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    std::optional<ProofStatus> status;
    if (m_record) status = m_record->status;
    const bool confirmed = status == ProofStatus::confirmed;
    const std::shared_ptr<ProofService> service = m_container.read(proofServiceProvider);
    const bool configured = service->isConfigured();
    const bool developer = m_container.read(effectiveDeveloperModeProvider)->state();
    const bool canCreate = m_container.read(canCreateProofProvider)->state();
    const bool canProve = canShowProveAction(*service, status, canCreate, m_privateLocked);
    const std::optional<QString> text = hint();
    // During a load m_record may be missing or belong to the previous entry, and a missing one
    // would count as a reason to open the card.
    const bool due = !m_loading && hintDue();
    // While a hint is due the card stays open.
    if (due) m_expanded = true;

    m_verifiedRow->setVisible(status == ProofStatus::pending || confirmed);
    m_network->setVisible(configured);
    if (configured) {
        const QString label = service->chain().id == ProofChainId::gnosis ? QStringLiteral("Gnosis Chain")
                                                                           : tr("Sepolia (testnet)");
        m_network->setText(tr("Proof network: ") + label);
    }
    m_network->setFont(kitFont(KitTextRole::bodySmall, font()));
    const QString muted = QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant().name());
    m_network->setStyleSheet(muted);
    // This goes by the record's chain, while the network line above names the configured one, so
    // the two can differ.
    m_testnet->setVisible(m_record && isSepoliaProofChainId(m_record->chainId));

    m_badge->setStatus(status);
    m_badge->setAvailable(configured);
    m_badge->setExpanded(m_expanded);

    if (m_record && m_record->registeredAt) {
        m_registered->setText(tr("Registered: ") + EntryDateLabels::abbreviatedDateAndTime(QLocale(), *m_record->registeredAt));
        m_registered->show();
    } else {
        m_registered->hide();
    }
    m_registered->setFont(kitFont(KitTextRole::bodySmall, font()));
    m_registered->setStyleSheet(muted);
    if (developer && m_record && m_record->chainProofId) {
        m_chainProofId->setText(tr("On-chain proof #") + QString::number(*m_record->chainProofId));
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(kitTextPixelSize(KitTextRole::bodySmall));
        m_chainProofId->setFont(mono);
        m_chainProofId->setStyleSheet(muted);
        m_chainProofId->show();
    } else {
        m_chainProofId->hide();
    }
    m_hint->setText(text.value_or(QString()));
    m_hint->setVisible(due);
    // HexArgb keeps the alpha of the 35 percent tint, which the plain name() would drop.
    m_hint->setStyleSheet(QStringLiteral("QLabel#proofHint { background: %1; border-radius: 10px; }")
                              .arg(withOpacity(scheme.errorContainerOrError(), 0.35).name(QColor::HexArgb)));

    m_prove->setText(status == ProofStatus::stale ? tr("Update proof") : tr("Create proof"));
    m_prove->setIcon(FontIcon::icon(QStringLiteral("fingerprint"), scheme.onPrimary));
    m_prove->setVisible(canProve);
    m_prove->setEnabled(!m_proving);
    // Emphasised: the one action that writes.
    m_prove->setStyleSheet(QStringLiteral("QPushButton#proofProveButton { background: %1; color: %2; border: none; "
                                          "border-radius: 18px; padding: 8px 16px; font-weight: 600; }"
                                          "QPushButton#proofProveButton:disabled { background: %3; }")
                               .arg(scheme.primary.name(), scheme.onPrimary.name(),
                                    withOpacity(scheme.onSurface, 0.12).name(QColor::HexArgb)));
    m_hintButton->setText(tr("Create proof"));
    m_hintButton->setIcon(FontIcon::icon(QStringLiteral("fingerprint"), scheme.primary));
    // Same label and icon as for a first proof, but never visible together with the prove button:
    // one needs canProve, the other its opposite.
    m_hintButton->setVisible(!canProve && due);
    // Outlined: it only says why proving is not offered.
    const QString outlined = QStringLiteral("QPushButton#%1 { background: transparent; color: %2; "
                                            "border: 1px solid %3; border-radius: 18px; padding: 7px 14px; }");
    m_hintButton->setStyleSheet(outlined.arg(m_hintButton->objectName(), scheme.primary.name(), scheme.outline.name()));
    m_copyHashes->setText(tr("Copy proof (hashes)"));
    m_copyHashes->setIcon(FontIcon::icon(QStringLiteral("content_copy"), scheme.primary));
    m_copyWithText->setText(tr("Copy proof (with text)"));
    m_copyWithText->setIcon(FontIcon::icon(QStringLiteral("upload_file"), scheme.primary));
    m_copyHashes->setVisible(developer && confirmed);
    m_copyWithText->setVisible(developer && confirmed);
    m_certificate->setText(tr("Create certificate (PDF)"));
    m_certificate->setIcon(FontIcon::icon(QStringLiteral("picture_as_pdf"), scheme.primary));
    // Button and ring share the confirmed condition and differ in m_exportingCertificate, so at
    // most one of them is visible.
    m_certificate->setVisible(confirmed && !m_exportingCertificate);
    m_certificate->setEnabled(!m_exportingCertificate);
    m_certificateRing->setVisible(confirmed && m_exportingCertificate);
    for (QPushButton* b : {m_copyHashes, m_copyWithText, m_certificate})
        b->setStyleSheet(outlined.arg(b->objectName(), scheme.primary.name(), scheme.outline.name()));
    update();
}

// Translated texts, colours and icons are set in redraw(), so calling it is enough for a new
// language or palette.
void EntryProofPanel::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) redraw();
}

} // namespace velkaris
