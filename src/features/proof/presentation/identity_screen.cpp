// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "identity_screen.h"

#include "core/debug/secret_redaction.h"
#include "core/router/screen_registry.h"
#include "features/proof/data/proof_chain_preference_notifier.h"
#include "features/proof/data/wallet_backup_service.h"
#include "features/proof/presentation/restore_backup_dialog.h"
#include "features/proof/presentation/secret_reveal_warning_dialog.h"
#include "features/proof/presentation/wallet_link_flow.h"
#include "core/di/provider_watch.h"
#include "platform/system_opener.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/settings_document_card.h"
#include "shared/widgets/settings_document_layout.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace identity_screen_detail {

// The green of a ready account, readable on both looks.
QColor readyColor(bool dark) { return dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x2E, 0x7D, 0x32); }

// A label without word wrap asks for the full width of its text, so a long translation could widen
// the whole page; wrapping lets it grow in height instead.
QLabel* wrapped(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The base font is passed in because the label has no parent yet and would otherwise not follow
// the font of the screen.
QLabel* heading(const QString& text, const QFont& base) {
    auto* label = wrapped(text);
    label->setFont(kitFont(KitTextRole::titleMedium, base));
    return label;
}

// Text the user may select and copy; monospace for addresses and keys.
QLabel* selectable(const QString& text, bool mono, const QString& name) {
    auto* label = wrapped(text);
    label->setObjectName(name);
    // Keyboard selection is allowed next to the mouse, so the text can also be marked and copied
    // without a pointer.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (mono) {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        label->setFont(f);
        // Keys and addresses have no blanks to break at.
        label->setWordWrap(true);
    }
    return label;
}

// Made without a parent; the button gets one when infoCard puts it into a card's title row. The
// tip doubles as the accessible name, since a button with nothing but an icon has no text for a
// screen reader.
QToolButton* iconButton(const QString& icon, const QString& tip, const QString& name, const QColor& color) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(FontIcon::icon(icon, color));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

// A card: a bold title line with optional actions at its right end, and the
// content below.
QWidget* infoCard(const QString& title, QWidget* content, const QString& name,
                  const QList<QWidget*>& actions = {}) {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 10, 10, 14);
    column->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(2);
    auto* titleLabel = wrapped(title);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    // The stretch of 1 gives the title all spare width, which pushes the actions to the right end
    // in the order of the list.
    titleRow->addWidget(titleLabel, 1);
    for (QWidget* action : actions) titleRow->addWidget(action);
    column->addLayout(titleRow);
    // The column keeps 10 pixels free on the right so that the action buttons can sit near the
    // edge. The content adds 6 more, and 10 + 6 = 16 matches the left margin.
    content->setContentsMargins(0, 0, 6, 0);
    column->addWidget(content);
    auto* card = new SettingsDocumentCard(inner);
    card->setObjectName(name);
    return card;
}

// A free function has no tr(), so the translation context is spelled out and must stay the class's
// full name to find the same entries. The Gnosis name is the same in every language. Any id other
// than gnosis gets the Sepolia label.
QString chainLabel(ProofChainId id) {
    return id == ProofChainId::gnosis ? QStringLiteral("Gnosis Chain")
                                      : QCoreApplication::translate("velkaris::IdentityScreen", "Sepolia (testnet)");
}

} // namespace identity_screen_detail

// The frame of back button, title and document is built once; what changes lives in m_holder and
// is replaced as a whole by rebuild(). The container is kept as a reference and must outlive the
// screen, while the wallet service is shared.
IdentityScreen::IdentityScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_wallet(container.read(walletServiceProvider)) {
    setObjectName(QStringLiteral("identityScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    m_back = new BackAction(container, this);
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    column->addLayout(bar);
    m_holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(m_holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_document = new SettingsDocumentLayout({m_holder}, this);
    column->addWidget(m_document, 1);

    // The chain-dependent cards follow the chosen proof chain; the delegation
    // itself is only looked up again by a refresh.
    watchProvider(container, activeProofChainProvider, this, [this] { rebuild(); });
    // Gives the page its first content before any wallet work is awaited; m_loading starts as
    // true, so the account status shows the progress ring.
    rebuild();
    // A QCoro task runs at once up to its first suspension and goes on after its handle is
    // dropped, so the constructor does not wait for the wallet.
    auto loading = refresh();
    Q_UNUSED(loading);
}

// Filled anew at each call, so an export started after a language change gets the new language.
WalletBackupTexts IdentityScreen::backupTexts() {
    WalletBackupTexts t;
    t.title = tr("Velkaris Wallet Backup");
    t.warning = tr("CONFIDENTIAL — Contains your recovery phrase and private key. Do not share. Anyone with this "
                   "document can sign proofs as you.");
    t.addressLabel = tr("Your address");
    t.phraseLabel = tr("Recovery phrase (12 words)");
    t.privateKeyLabel = tr("Private key");
    t.noteWithoutPhrase =
        tr("This wallet was created before recovery phrases were added. Use the private key or QR above.");
    t.qrCaption = tr("Scan to restore (recovery phrase or private key).");
    t.footnote = tr("Standard BIP-39 recovery phrase (Ethereum path m/44'/60'/0'/0/0). Keep this PDF offline.");
    return t;
}

// Loads in a fixed order: wallet, delegation on the active chain, then the secrets. The screen can
// be destroyed during any of the waits, so self is tested after each one before a member is
// touched. The local shared pointer keeps the service alive for the running call even when the
// screen and its m_wallet are gone.
QCoro::Task<> IdentityScreen::refresh() {
    QPointer<IdentityScreen> self(this);
    std::shared_ptr<WalletService> wallet = m_wallet;
    m_loading = true;
    rebuild();
    co_await wallet->init();
    if (!self) co_return;
    // Copied rather than referenced, so a switch of the chain during the lookup cannot change the
    // profile under it. It is read after init(), which picks up a chain chosen in the meantime.
    const ProofChainProfile profile = *m_container.read(activeProofChainProvider);
    co_await wallet->checkDelegation(profile);
    if (!self) co_return;
    co_await readSecrets();
    if (!self) co_return;
    // Cleared last, so the ring stays until delegation and secrets are both in, and one rebuild
    // shows them together.
    m_loading = false;
    rebuild();
}

// Reads into locals first and writes the members once the screen is known to be alive. The phrase
// is read before the key, so a key that fails to read does not cost a phrase already fetched.
QCoro::Task<> IdentityScreen::readSecrets() {
    QPointer<IdentityScreen> self(this);
    std::shared_ptr<WalletService> wallet = m_wallet;
    std::optional<QString> phrase;
    std::optional<QString> key;
    try {
        phrase = co_await wallet->exportMnemonicPhrase();
        key = co_await wallet->exportPrivateKeyHex();
    } catch (...) {
        // An unreadable secret shows as missing.
    }
    if (!self) co_return;
    // A phrase of nothing but blanks counts as missing, yet a real one is stored as it came,
    // untrimmed. Both members are thus either empty or hold something to show, which
    // buildContent() relies on.
    m_phrase = phrase && !phrase->trimmed().isEmpty() ? phrase : std::nullopt;
    m_key = key && !key->isEmpty() ? key : std::nullopt;
}

// The old phrase and key are dropped before refresh(), because its first rebuild happens before
// the new ones are read and would otherwise show the secrets of the replaced identity. Nothing is
// touched after the wait, so no guard is needed here; callers check for themselves.
QCoro::Task<> IdentityScreen::afterIdentityChange() {
    m_wallet->resetSession();
    m_phrase.reset();
    m_key.reset();
    co_await refresh();
}

QCoro::Task<> IdentityScreen::toggleSecretVisibility() {
    QPointer<IdentityScreen> self(this);
    // Hiding takes effect at once; the warning dialog stands before revealing alone. The one flag
    // covers both the phrase card and the key card.
    if (m_secretVisible) {
        m_secretVisible = false;
        rebuild();
        co_return;
    }
    const bool confirmed = co_await showSecretRevealWarningDialog(this);
    // The warning can outlast the screen, so self is tested before the answer is used.
    if (!self || !confirmed) co_return;
    m_secretVisible = true;
    rebuild();
}

// Asks first, then exports, with the button swapped for a ring while the export runs. The outcome
// is reported in a snack bar, whether saved, cancelled or failed.
QCoro::Task<> IdentityScreen::backupPdf() {
    QPointer<IdentityScreen> self(this);
    auto* ask = new ConfirmActionDialog(
        tr("Create wallet backup?"),
        tr("The PDF contains your recovery phrase, private key, and a QR code. Store it offline in a safe place. "
           "Anyone with this file controls your proof identity."),
        tr("Cancel"), tr("Create backup PDF"), false, this);
    ask->setObjectName(QStringLiteral("walletBackupConfirmDialog"));
    ask->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, unlike exec(), so no nested event loop runs; the coroutine waits for
    // the answer instead. The dialog deletes itself on closing and must not be used after the
    // wait.
    ask->open();
    const int answer = co_await awaitDialogResult(ask);
    if (!self || answer != QDialog::Accepted) co_return;
    std::shared_ptr<WalletBackupService> service = m_container.read(walletBackupServiceProvider);
    // The rebuild replaces the backup button with a progress ring, so a second export cannot be
    // started from the page while this one runs.
    m_backupBusy = true;
    rebuild();
    try {
        auto exporting = service->exportBackupPdf(backupTexts(), this);
        const std::optional<QString> path = co_await std::move(exporting);
        if (self) {
            // A cancelled save dialog wrote nothing; saying the PDF is ready
            // would suggest a file exists.
            AppSnackBar::show(this, path ? tr("Backup saved to %1").arg(*path) : tr("Backup not saved."));
        }
    } catch (const std::exception& e) {
        // The export handles the phrase and the key, so the error text goes through the redaction
        // before it reaches the screen.
        if (self) AppSnackBar::show(this, tr("Error: ") + redactSecrets(QString::fromUtf8(e.what())));
    }
    if (!self) co_return;
    // Reached after a save, a cancelled dialog and a reported error alike, so the button comes
    // back in each of these cases.
    m_backupBusy = false;
    rebuild();
}

QCoro::Task<> IdentityScreen::restoreFromBackup() {
    QPointer<IdentityScreen> self(this);
    // The order inside the condition matters: the wait is finished first and self is tested
    // afterwards, when the screen may already be gone. The same form guards the restore dialog
    // below.
    if (!co_await confirmReplaceIdentity(this) || !self) co_return;
    if (!co_await showRestoreBackupDialog(this, m_container) || !self) co_return;
    // Must come before the message, so that the page already shows the new address when the
    // restore is announced.
    co_await afterIdentityChange();
    if (self) AppSnackBar::show(this, tr("Identity restored."));
}

QCoro::Task<> IdentityScreen::linkWallet() {
    QPointer<IdentityScreen> self(this);
    if (!co_await confirmReplaceIdentity(this) || !self) co_return;
    // Taken once, after the confirmation, so the whole link flow works with one chain even if the
    // choice changes while the wallet is being connected.
    const std::int64_t chainId = m_container.read(activeProofChainProvider)->chainId;
    bool linked = false;
    try {
        linked = co_await runWalletLinkFlow(QPointer<QWidget>(this), m_container, chainId);
    } catch (...) {
        // Every exception type is caught here, so the message is built from the current exception
        // and not from what(). It is redacted like the backup error.
        if (self) AppSnackBar::show(this, tr("Error: ") + redactError(std::current_exception()));
        co_return;
    }
    // A flow that ends without a link leaves the old identity and the page as they were and shows
    // no message.
    if (!linked || !self) co_return;
    co_await afterIdentityChange();
    if (self) AppSnackBar::show(this, tr("Identity restored."));
}

// Takes the address from the wallet and not from the label, so the dash shown for a missing
// address is never copied.
void IdentityScreen::copyAddress() {
    const QString address = m_wallet->addressFull();
    if (address.isEmpty()) return;
    QApplication::clipboard()->setText(address);
    AppSnackBar::show(this, tr("Address copied"));
}

void IdentityScreen::openAddressInExplorer() {
    const QString address = m_wallet->addressFull();
    if (address.isEmpty()) return;
    // The chain is read at the moment of the click. An empty URL means there is no page to open,
    // and the click then does nothing.
    const QString url = m_container.read(activeProofChainProvider)->explorerUrlFor(address);
    if (url.isEmpty()) return;
    m_container.read(systemOpenerProvider)->openUrl(QUrl(url));
}

// Replaces the whole content instead of updating single labels, so every text, colour and state
// comes from one place, buildContent(). The title is outside that content and is set here so that
// it follows a language change too.
void IdentityScreen::rebuild() {
    m_title->setTitle(tr("Identity"));
    QWidget* next = buildContent();
    m_holder->layout()->addWidget(next);
    // Empty on the first call, which comes from the constructor.
    if (m_content) {
        // Deleted later: a rebuild may come from a click on one of its buttons.
        // Taken out of the screen now, so nothing finds the old controls in
        // the meantime.
        m_content->hide();
        // Losing its parent also removes the old content from the holder's layout. From here on
        // nothing owns it, so the deleteLater() that follows is what frees it.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = next;
}

// Builds the page from the members and from what the wallet answers without waiting. It changes no
// state, so whoever changes something shown here has to call rebuild() afterwards.
QWidget* IdentityScreen::buildContent() {
    using namespace identity_screen_detail;
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const ProofChainProfile profile = *m_container.read(activeProofChainProvider);
    const QString address = m_wallet->addressFull();
    const QColor iconColor = scheme.onSurfaceVariant();

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("identityContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // The cards keep their own space below them.
    column->setSpacing(4);

    column->addWidget(heading(tr("Internal wallet (default)"), font()));
    // Two separately translated sentences are joined here; the second has no full stop of its own,
    // so the blank and the stop are added outside the translations.
    column->addWidget(wrapped(tr("On first start Velkaris creates a local key with a 12-word recovery phrase on this "
                                 "device. Back it up before reinstalling.") +
                              QLatin1Char(' ') + tr("You can restore from backup PDF or re-derive from your wallet") +
                              QLatin1Char('.')));

    QString sourceLabel;
    // There is no default case: a new identity source without a case here would leave the label
    // empty.
    switch (m_wallet->identitySource()) {
    case WalletIdentitySource::generated: sourceLabel = tr("Local key (generated on this device)"); break;
    case WalletIdentitySource::imported: sourceLabel = tr("Restored from backup"); break;
    case WalletIdentitySource::walletDerived: sourceLabel = tr("Derived from external wallet (recoverable)"); break;
    }
    auto* source = wrapped(sourceLabel);
    source->setObjectName(QStringLiteral("identitySourceLabel"));
    column->addWidget(infoCard(tr("Identity type"), source, QStringLiteral("identitySourceCard")));

    // The card is left out both when no owner is known and when the stored address is empty.
    if (const auto& owner = m_wallet->linkedOwnerAddress(); owner && !owner->isEmpty()) {
        column->addWidget(infoCard(tr("Linked wallet (owner)"), selectable(*owner, true, QStringLiteral("identityOwner")),
                                   QStringLiteral("identityOwnerCard")));
    }

    // Both address buttons stay enabled without an address; their handlers return early in that
    // case.
    auto* copy = iconButton(QStringLiteral("content_copy"), tr("Copy address"), QStringLiteral("identityCopyAddress"),
                            iconColor);
    connect(copy, &QToolButton::clicked, this, [this] { copyAddress(); });
    auto* open = iconButton(QStringLiteral("open_in_new"), tr("Open in block explorer"),
                            QStringLiteral("identityOpenExplorer"), iconColor);
    connect(open, &QToolButton::clicked, this, [this] { openAddressInExplorer(); });
    column->addWidget(infoCard(tr("Your address"),
                               selectable(address.isEmpty() ? QStringLiteral("—") : address, true,
                                          QStringLiteral("identityAddress")),
                               QStringLiteral("identityAddressCard"), {copy, open}));

    // Makes one button for each of the two secret cards. Both flip the same flag, so either one
    // shows or hides phrase and key together. Icon and tip name what a click will do: while the
    // secrets are visible they offer to hide them.
    const auto visibilityButton = [this, iconColor](const QString& name) {
        auto* button = iconButton(m_secretVisible ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                  m_secretVisible ? tr("Hide secret") : tr("Show secret"), name, iconColor);
        connect(button, &QToolButton::clicked, this, [this] {
            auto toggling = toggleSecretVisibility();
            Q_UNUSED(toggling);
        });
        return button;
    };
    QLabel* phrase = nullptr;
    // Three cases: a stored phrase in clear, a stored phrase behind a fixed placeholder, or a note
    // that there is none. The placeholder does not depend on the phrase and cannot be selected, so
    // nothing of the secret is in the label while it is hidden.
    if (m_phrase) {
        phrase = m_secretVisible ? selectable(*m_phrase, false, QStringLiteral("identityPhrase"))
                                 : wrapped(QString::fromUtf8(kHiddenPhrase));
    } else {
        phrase = wrapped(tr("No recovery phrase stored (legacy key — use private key backup)."));
    }
    // The placeholder and the note come from wrapped(), which sets no name, so the name is given
    // here for all three cases.
    phrase->setObjectName(QStringLiteral("identityPhrase"));
    column->addWidget(infoCard(tr("Recovery phrase (12 words)"), phrase, QStringLiteral("identityPhraseCard"),
                               {visibilityButton(QStringLiteral("identityPhraseVisibility"))}));

    QLabel* key = nullptr;
    if (m_key) {
        // The prefix is added for display alone; m_key stays as the wallet exported it. A key
        // beginning with ab12 is shown as 0xab12 and so on.
        key = m_secretVisible ? selectable(QStringLiteral("0x") + *m_key, true, QStringLiteral("identityKey"))
                              : wrapped(QString::fromUtf8(kHiddenKey));
    } else {
        key = wrapped(tr("No key available"));
    }
    key->setObjectName(QStringLiteral("identityKey"));
    column->addWidget(infoCard(tr("Private key"), key, QStringLiteral("identityKeyCard"),
                               {visibilityButton(QStringLiteral("identityKeyVisibility"))}));

    auto* network = wrapped(chainLabel(profile.id));
    network->setObjectName(QStringLiteral("identityNetwork"));
    column->addWidget(infoCard(tr("Network"), network, QStringLiteral("identityNetworkCard")));

    QWidget* status = nullptr;
    if (m_loading) {
        auto* ring = new ProgressRing(16, 2);
        ring->setObjectName(QStringLiteral("identityStatusProgress"));
        // The card takes a single content widget and would stretch a bare ring across its width;
        // the holder with a stretch behind the ring keeps it at the left.
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(ring);
        row->addStretch(1);
        status = holder;
    } else {
        // Asked for the profile active now, without a new lookup, so the answer rests on the last
        // refresh.
        const bool ready = m_wallet->isDelegatedOn(profile);
        auto* label = wrapped(ready ? tr("Ready for gasless proofs") : tr("Will activate on first proof"));
        label->setObjectName(QStringLiteral("identityAccountStatus"));
        // The colour is written into the sheet as a hex name, for example "color: #2e7d32;" for a
        // ready account on the light look. It is fixed at build time, so a change of look needs a
        // rebuild.
        label->setStyleSheet(
            QStringLiteral("color: %1;").arg((ready ? readyColor(scheme.dark) : scheme.onSurfaceVariant()).name()));
        status = label;
    }
    column->addWidget(infoCard(tr("Account status"), status, QStringLiteral("identityStatusCard")));

    auto* fees = wrapped(profile.hasAccountAbstraction() ? tr("Sponsored — no ETH needed")
                                                         : tr("Proof is not available in this build."));
    fees->setObjectName(QStringLiteral("identityFees"));
    column->addWidget(infoCard(tr("Transaction fees"), fees, QStringLiteral("identityFeesCard")));

    if (m_backupBusy) {
        auto* ring = new ProgressRing(20, 2);
        ring->setObjectName(QStringLiteral("identityBackupProgress"));
        column->addWidget(ring, 0, Qt::AlignLeft);
    } else {
        auto* backup = new QPushButton(FontIcon::icon(QStringLiteral("picture_as_pdf"), scheme.onPrimary),
                                       tr("Create backup PDF"));
        backup->setObjectName(QStringLiteral("identityBackupButton"));
        // Without an identity there is nothing to back up. The state is judged at build time; the
        // rebuild at the end of refresh() enables the button once the wallet has loaded one.
        backup->setEnabled(m_wallet->hasIdentity());
        connect(backup, &QPushButton::clicked, this, [this] {
            auto running = backupPdf();
            Q_UNUSED(running);
        });
        column->addWidget(backup, 0, Qt::AlignLeft);
    }

    column->addSpacing(12);
    column->addWidget(heading(tr("Restore identity"), font()));
    column->addWidget(wrapped(tr("After reinstall or on a new device: restore your previous local key from backup, "
                                 "or re-derive from your wallet (one signature).")));
    // Unlike the backup button, this one and the link button stay enabled without an identity,
    // since they are the ways to get one back.
    auto* restore = new QPushButton(FontIcon::icon(QStringLiteral("restore"), scheme.onPrimary), tr("Restore from backup"));
    restore->setObjectName(QStringLiteral("identityRestoreButton"));
    connect(restore, &QPushButton::clicked, this, [this] {
        auto running = restoreFromBackup();
        Q_UNUSED(running);
    });
    column->addWidget(restore, 0, Qt::AlignLeft);

    column->addSpacing(12);
    column->addWidget(heading(tr("Wallet-linked identity"), font()));
    column->addWidget(wrapped(tr("Connect MetaMask or another wallet once via WalletConnect. Velkaris derives a local "
                                 "key — no wallet prompt per proof. Sign again after reinstall to recover the same "
                                 "key.")));
    auto* link = new QPushButton(FontIcon::icon(QStringLiteral("link"), scheme.onPrimary), tr("Link wallet"));
    link->setObjectName(QStringLiteral("identityLinkButton"));
    connect(link, &QPushButton::clicked, this, [this] {
        auto running = linkWallet();
        Q_UNUSED(running);
    });
    column->addWidget(link, 0, Qt::AlignLeft);

    // Either a missing registry address or a chain without an explorer page gives an empty URL,
    // and the button is then left out.
    const QString registryUrl = profile.registryAddress.isEmpty() ? QString()
                                                                  : profile.explorerUrlFor(profile.registryAddress);
    if (!registryUrl.isEmpty()) {
        auto* registry = new QPushButton(FontIcon::icon(QStringLiteral("open_in_new"), scheme.primary),
                                         tr("View registry on Etherscan"));
        registry->setObjectName(QStringLiteral("identityRegistryButton"));
        registry->setFlat(true);
        // The URL is captured by value, because the local is gone by the time of the click. A
        // change of chain rebuilds the page and with it this button, so the URL stays that of the
        // chain shown.
        connect(registry, &QPushButton::clicked, this,
                [this, registryUrl] { m_container.read(systemOpenerProvider)->openUrl(QUrl(registryUrl)); });
        column->addSpacing(8);
        column->addWidget(registry, 0, Qt::AlignLeft);
    }
    // Takes up spare height at the end, so the cards keep their natural size at the top.
    column->addStretch(1);
    return content;
}

void IdentityScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Texts, icon colours and the status colour are fixed while the content is built, so a new
    // language or palette needs a full rebuild to show.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) rebuild();
}

// A plain QWidget subclass does not reliably paint a background of its own, so the surface colour
// is filled in here.
void IdentityScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

namespace identity_screen_registration {
// A namespace-scope constant whose construction at program start enters the route, so no other
// code has to name this screen. The screen is returned without a parent, and the receiver has to
// take it over.
const ScreenRegistry::Registration kRoute{"settingsIdentity", [](const RouteMatch&, ProviderContainer& c) -> QWidget* {
                                              return new IdentityScreen(c);
                                          }};
} // namespace identity_screen_registration

} // namespace velkaris
