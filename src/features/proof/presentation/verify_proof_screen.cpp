// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "verify_proof_screen.h"

#include "core/entry/canonical_snapshot.h"
#include "core/router/screen_registry.h"
#include "features/proof/data/entry_registry_service.h"
#include "features/proof/data/proof_chain_preference_notifier.h"
#include "features/proof/domain/proof_import_parser.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velkaris {

namespace verify_proof_screen_detail {

// A multi-line input as tall as `lines` lines of its font.
QPlainTextEdit* multiLine(int lines, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    // Tab moves to the next input instead of being typed into the text.
    edit->setTabChangesFocus(true);
    const int line = edit->fontMetrics().lineSpacing();
    // For 5 lines at a line spacing of 16 and a document margin of 4 this is 80 + 8 + 8 = 96
    // pixels; longer texts scroll.
    edit->setFixedHeight(line * lines + 2 * int(edit->document()->documentMargin()) + 8);
    return edit;
}

} // namespace verify_proof_screen_detail
namespace vpsd = verify_proof_screen_detail;

// Builds the page once; afterwards m_busy, m_message and m_verified hold its whole state and
// redraw() turns them into what is seen. Both buttons lead to the same question, put through
// m_verify, and to the same end in showOutcome(). They differ in where the hashes come from:
// verifyFromFields() computes them from the typed text, verifyFromJson() takes them from the
// package. The container is kept by reference and must outlive the screen.
VerifyProofScreen::VerifyProofScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("verifyProofScreen"));
    // Both verify methods ask through this callable and not through the service directly. It is no
    // coroutine itself: it moves its arguments on and returns the service's task.
    m_verify = [](ProofChainProfile chain, QString content, QString binding,
                  std::optional<QString> submitter) -> QCoro::Task<VerifyProofResult> {
        return EntryRegistryService::instance().verifyOnChain(std::move(chain), std::move(content),
                                                              std::move(binding), std::move(submitter));
    };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    bar->addWidget(new BackAction(container, this));
    m_appTitle = new AppBarTitle(QString(), this);
    bar->addWidget(m_appTitle, 1);
    column->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("verifyProofPage"));
    auto* body = new QVBoxLayout(page);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);
    m_intro = new QLabel(page);
    m_intro->setWordWrap(true);
    body->addWidget(m_intro);
    m_json = vpsd::multiLine(5, page);
    m_json->setObjectName(QStringLiteral("verifyProofJson"));
    body->addWidget(m_json);
    m_fromJson = new QPushButton(page);
    m_fromJson->setObjectName(QStringLiteral("verifyFromJson"));
    body->addWidget(m_fromJson, 0, Qt::AlignLeft);
    m_divider = new QFrame(page);
    m_divider->setFixedHeight(1);
    body->addWidget(m_divider);
    m_orLine = new QLabel(page);
    m_orLine->setWordWrap(true);
    body->addWidget(m_orLine);
    m_content = vpsd::multiLine(6, page);
    m_content->setObjectName(QStringLiteral("verifyContent"));
    body->addWidget(m_content);
    m_title = new QLineEdit(page);
    m_title->setObjectName(QStringLiteral("verifyTitle"));
    m_tags = new QLineEdit(page);
    m_tags->setObjectName(QStringLiteral("verifyTags"));
    m_source = new QLineEdit(page);
    m_source->setObjectName(QStringLiteral("verifySource"));
    body->addWidget(m_title);
    body->addWidget(m_tags);
    body->addWidget(m_source);
    m_fromFields = new QPushButton(page);
    m_fromFields->setObjectName(QStringLiteral("verifyOnChain"));
    m_fromFields->setMinimumHeight(36);
    // The layout sits inside the button, so the ring appears in its middle, where redraw() clears
    // the label during a request.
    auto* ringRow = new QHBoxLayout(m_fromFields);
    ringRow->setContentsMargins(0, 0, 0, 0);
    m_ring = new ProgressRing(20, 2, m_fromFields);
    ringRow->addWidget(m_ring, 0, Qt::AlignCenter);
    body->addWidget(m_fromFields, 0, Qt::AlignLeft);
    m_result = new QLabel(page);
    m_result->setObjectName(QStringLiteral("verifyResult"));
    m_result->setWordWrap(true);
    // Lets the user select and copy the proof number or an error text.
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_result->setMargin(12);
    body->addWidget(m_result);
    body->addStretch(1);
    scroll->setWidget(page);
    column->addWidget(scroll, 1);

    connect(m_fromJson, &QPushButton::clicked, this, [this] { verifyFromJson(); });
    connect(m_fromFields, &QPushButton::clicked, this, [this] { verifyFromFields(); });
    // Ends in redraw(), which also hides the ring and the still empty result line.
    retranslate();
}

QCoro::Task<> VerifyProofScreen::verifyFromFields() {
    // One flag serves both buttons, so a request from either keeps the other from starting. It is
    // set before the first wait, which leaves no gap for a second click.
    if (m_busy) co_return;
    QPointer<VerifyProofScreen> self(this);
    m_busy = true;
    // The old verdict is removed before the question is asked, so it cannot be taken for the
    // answer to the new input.
    m_message.reset();
    m_verified.reset();
    redraw();
    QStringList tags;
    // Empty parts are dropped and the rest trimmed and put in upper case: "work, , Home" becomes
    // WORK and HOME. Order and duplicates stay as typed.
    for (const QString& part : m_tags->text().split(QLatin1Char(','))) {
        const QString tag = part.trimmed().toUpper();
        if (!tag.isEmpty()) tags.append(tag);
    }
    // Unlike title and source, the content is not trimmed here; spaces and line breaks at its ends
    // are handed on as typed.
    const QString content = m_content->toPlainText();
    const QString title = m_title->text().trimmed();
    const QString source = m_source->text().trimmed();
    // A blank title or source is passed as absent, not as an empty text.
    const SnapshotHashes hashes =
        CanonicalSnapshot::compute(content, title.isEmpty() ? std::nullopt : std::optional<QString>(title), tags,
                                   source.isEmpty() ? std::nullopt : std::optional<QString>(source));
    // Copied before the wait, so the request keeps the chain that was active when it began.
    const ProofChainProfile chain = *m_container.read(activeProofChainProvider);
    // A copy in the coroutine's own frame stays valid if the screen, and m_verify with it, is
    // destroyed during the wait.
    Verify verify = m_verify;
    // The fields name no submitter, so none is passed.
    auto asking = verify(chain, hashes.contentHash, hashes.bindingHash, std::nullopt);
    const VerifyProofResult result = co_await std::move(asking);
    // Leaving the page during the request destroys the screen; the answer is then dropped without
    // touching any member.
    if (!self) co_return;
    showOutcome(result, std::nullopt);
}

QCoro::Task<> VerifyProofScreen::verifyFromJson() {
    // The checks before the request finish without setting m_busy, so their early returns have
    // nothing to release.
    if (m_busy) co_return;
    QPointer<VerifyProofScreen> self(this);
    const std::optional<ProofExportPackage> package = ProofImportParser::parse(m_json->toPlainText());
    if (!package) {
        // A message together with m_verified = false is what redraw() shows in the error colours.
        m_message = tr("Invalid proof JSON.");
        m_verified = false;
        redraw();
        co_return;
    }
    // A package without content has no text to compute hashes from. The fields then keep what they
    // held and the package's hashes go into the question as they are.
    if (package->content) {
        m_content->setPlainText(*package->content);
        // Missing values clear their fields, so nothing from an earlier entry mixes with this one.
        // The tags are joined with the comma at which verifyFromFields() splits them.
        m_title->setText(package->title.value_or(QString()));
        m_tags->setText(package->tags.value_or(QStringList()).join(QStringLiteral(", ")));
        m_source->setText(package->source.value_or(QString()));
        // The text a package carries must be the text its hashes were made
        // of; otherwise the registry's yes would vouch for other words.
        const SnapshotHashes own = CanonicalSnapshot::compute(*package->content, package->title,
                                                              package->tags.value_or(QStringList()), package->source);
        // Both hashes must agree: the binding hash is compared as well as the content hash, and a
        // difference in either ends the check before the registry is asked.
        if (own.contentHash != package->contentHash || own.bindingHash != package->bindingHash) {
            m_message = tr("The content does not match its hashes.");
            m_verified = false;
            redraw();
            co_return;
        }
    }
    m_busy = true;
    m_message.reset();
    m_verified.reset();
    redraw();
    const ProofChainProfile chain = *m_container.read(activeProofChainProvider);
    std::optional<QString> submitter;
    // An empty address means that no submitter is named, and is passed as absent.
    if (!package->submitterAddress.isEmpty()) submitter = package->submitterAddress;
    Verify verify = m_verify;
    auto asking = verify(chain, package->contentHash, package->bindingHash, submitter);
    const VerifyProofResult result = co_await std::move(asking);
    if (!self) co_return;
    // The package's own proof number serves as a fallback if the answer brings none.
    showOutcome(result, package->proofId);
}

// Common end of both requests and the one place that clears m_busy, so each request that finds the
// screen alive has to come through here. A failure is looked at first, then a match, and whatever
// remains counts as no match.
void VerifyProofScreen::showOutcome(const VerifyProofResult& result, std::optional<std::int64_t> fallbackProofId) {
    m_busy = false;
    if (result.failure) {
        // An unanswered question is no verdict on the proof.
        m_verified = false;
        m_message = tr("Error: ") + *result.failure;
    } else if (result.exactMatch && result.registeredAt) {
        // Needs both an exact match and a registration time, as the message prints the time; a
        // match without one falls to the last branch.
        m_verified = true;
        // The answer's number comes first, then the package's, then 0. With no number in the
        // answer, a package that carries 42 shows #42 and a check from the fields shows #0.
        const std::int64_t id = result.proofId.value_or(fallbackProofId.value_or(0));
        m_message = tr("Proof verified. Registered %1 (proof #%2).")
                        .arg(EntryDateLabels::abbreviatedDateAndTime(QLocale(), *result.registeredAt))
                        .arg(id);
    } else {
        m_verified = false;
        m_message = tr("No matching proof found on-chain.");
    }
    redraw();
}

// Sets placeholders and labels only, so typed text survives a language change. A result already on
// display keeps the language it was made in.
void VerifyProofScreen::retranslate() {
    m_appTitle->setTitle(tr("Verify proof"));
    m_intro->setText(tr("Paste an exported proof JSON, or enter entry fields below."));
    m_json->setPlaceholderText(tr("Proof JSON"));
    m_fromJson->setText(tr("Verify from JSON"));
    m_orLine->setText(tr("Or enter the entry content to recompute hashes:"));
    m_content->setPlaceholderText(tr("Content"));
    m_title->setPlaceholderText(tr("Title (optional)"));
    m_tags->setPlaceholderText(tr("Tags"));
    m_source->setPlaceholderText(tr("Source"));
    redraw();
}

// Derives the look from the state and the theme and changes neither, so it can be called at any
// time. Code that changes m_busy, m_message or m_verified has to call it afterwards for the change
// to be seen.
void VerifyProofScreen::redraw() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    // The rules select by object name, so the names must be set before this runs. A radius of 18
    // is half the minimum height of 36 given to m_fromFields, which rounds its ends fully.
    const QString emphasised = QStringLiteral("QPushButton#%1 { background: %2; color: %3; border: none; "
                                              "border-radius: 18px; padding: 8px 18px; font-weight: 600; }"
                                              "QPushButton#%1:disabled { background: %4; color: %5; }");
    for (QPushButton* b : {m_fromJson, m_fromFields})
        b->setStyleSheet(emphasised.arg(b->objectName(), scheme.primary.name(), scheme.onPrimary.name(),
                                        withOpacity(scheme.onSurface, 0.12).name(QColor::HexArgb),
                                        withOpacity(scheme.onSurface, 0.38).name(QColor::HexArgb)));
    m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(scheme.outlineVariant().name()));
    m_fromJson->setEnabled(!m_busy);
    m_fromFields->setEnabled(!m_busy);
    m_fromFields->setText(m_busy ? QString() : tr("Verify on-chain"));
    // Without its label the button would shrink around the ring, so it keeps at least 120 pixels
    // while busy.
    m_fromFields->setMinimumWidth(m_busy ? 120 : 0);
    m_ring->setVisible(m_busy);
    m_result->setVisible(m_message.has_value());
    if (m_message) {
        // m_verified is optional, and the comparison is true only when it holds true; both an
        // empty value and false count as not verified.
        const bool ok = m_verified == true;
        // Green 800 on green at 10 %, or the theme's error colour on red.
        const QColor ink = ok ? QColor(0x2E, 0x7D, 0x32) : scheme.error;
        const QColor ground = withOpacity(ok ? QColor(0x4C, 0xAF, 0x50) : QColor(0xF4, 0x43, 0x36), 0.10);
        m_result->setText(*m_message);
        // The background is written with its alpha part, or the 10 % tint would come out as a
        // solid colour.
        m_result->setStyleSheet(QStringLiteral("QLabel#verifyResult { background: %1; color: %2; border-radius: 8px; }")
                                    .arg(ground.name(QColor::HexArgb), ink.name()));
    }
}

void VerifyProofScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The surface colour is read at each paint, so the background follows a theme change without
    // stored state.
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

void VerifyProofScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A palette change takes the same way because retranslate() ends in redraw(), which builds the
    // style sheets from the current colours.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) retranslate();
}

namespace verify_proof_screen_detail {
// A namespace-scope object, constructed during static initialisation, so the route is registered
// without a call from elsewhere. The factory gives the new screen no parent, which leaves its
// placement and ownership to the caller.
const ScreenRegistry::Registration kVerifyRoute{
    "proofVerify", [](const RouteMatch&, ProviderContainer& c) -> QWidget* { return new VerifyProofScreen(c); }};
} // namespace verify_proof_screen_detail

} // namespace velkaris
