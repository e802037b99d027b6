// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "lumivex_info_report.h"

#include "core/debug/secret_redaction.h"
#include "core/di/async_data_await.h"
#include "core/di/provider_watch.h"
#include "features/settings/data/lumivex_info_service.h"
#include "proof_chain_labels.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/pull_to_refresh.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velkaris {

namespace lumivex_info_report_impl {

// Renders an asynchronously computed configuration snapshot as one of three views: a spinner, a
// failure text with a refresh button, or a scrolling page of cards. The first show starts watching
// the provider, and from then on each change of its state leads to rebuild(), which chooses the
// view and has buildReport() create a new page for a value. refresh() never touches the views
// itself; it invalidates the provider and waits, while the watch does the drawing. The free
// functions here make the unparented labels and cards that the layouts of buildReport() take over.
QFont monospace(int pixelSize) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(pixelSize);
    return f;
}

// For values a user may want to copy, such as paths, endpoints and errors. Plain text format keeps
// a value that looks like markup from being rendered as such.
QLabel* selectableText(const QString& text, const QFont& font, const QColor& color) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

// The same label without selection, for headings, captions and fixed words.
QLabel* plainText(const QString& text, const QColor& color, const QFont& font) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

// A card: a small title above its content.
QWidget* card(const QString& name, const QString& title, const QList<QWidget*>& content,
              const KitColorScheme& scheme, const QFont& base) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    // The selector carries the object name because QLabel is itself a QFrame: with a bare "QFrame"
    // rule, every label inside the card would get a border and background too.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(name, (scheme.dark ? scheme.highestContainerOrSurface() : QColor(Qt::white)).name(), scheme.outlineVariant().name()));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 10, 14, 12);
    column->setSpacing(6);
    auto* heading = plainText(title, scheme.onSurfaceVariant(), kitFont(KitTextRole::labelSmall, base));
    heading->setObjectName(name + QStringLiteral("Title"));
    column->addWidget(heading);
    // Adding a widget to the layout makes it a child of the frame, so the card owns its content
    // from here on.
    for (QWidget* w : content) column->addWidget(w);
    return frame;
}

// An empty list yields one line of text rather than an empty card, so the reader can tell that
// nothing is set.
QWidget* endpointList(const QStringList& endpoints, const KitColorScheme& scheme, const QFont& base) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (endpoints.isEmpty()) {
        column->addWidget(plainText(LumivexInfoReport::tr("None configured"), scheme.onSurfaceVariant(),
                                    kitFont(KitTextRole::bodySmall, base)));
    }
    for (const QString& e : endpoints) column->addWidget(selectableText(e, monospace(12), scheme.onSurface));
    return holder;
}

// A compact chip: the label in the colour, its border at 60 % and its
// background at 12 % of it.
QLabel* chip(const QString& text, const QColor& color) {
    auto* label = new QLabel(text);
    // HexArgb keeps the alpha in the name, which the default form would drop. For the green
    // #4caf50, the border at 60 % has alpha 153 and is written #994caf50.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %2; background: %3;"
                                        " border-radius: 8px; padding: 1px 8px; font-size: 11px; }")
                             .arg(color.name(), withOpacity(color, 0.6).name(QColor::HexArgb),
                                  withOpacity(color, 0.12).name(QColor::HexArgb)));
    return label;
}

} // namespace lumivex_info_report_impl
using namespace lumivex_info_report_impl;

// Builds the three views once and shows the spinner. The provider is left alone here, because
// reading it would start the computation before anyone looks at the tab.
LumivexInfoReport::LumivexInfoReport(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("lumivexInfoReport"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);

    m_loading = new QWidget(m_stack);
    m_loading->setObjectName(QStringLiteral("lumivexInfoLoading"));
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new ProgressRing(28, 3, m_loading), 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);
    m_stack->addWidget(m_loading);

    m_failure = new QWidget(m_stack);
    auto* failureLayout = new QVBoxLayout(m_failure);
    failureLayout->setContentsMargins(24, 24, 24, 24);
    failureLayout->addStretch(1);
    m_failureText = new QLabel(m_failure);
    m_failureText->setObjectName(QStringLiteral("lumivexInfoFailure"));
    m_failureText->setAlignment(Qt::AlignCenter);
    m_failureText->setWordWrap(true);
    m_failureText->setTextFormat(Qt::PlainText);
    m_failureText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    failureLayout->addWidget(m_failureText);
    m_refreshButton = new QPushButton(m_failure);
    m_refreshButton->setObjectName(QStringLiteral("lumivexInfoRefresh"));
    m_refreshButton->setCursor(Qt::PointingHandCursor);
    failureLayout->addWidget(m_refreshButton, 0, Qt::AlignHCenter);
    failureLayout->addStretch(1);
    m_stack->addWidget(m_failure);
    // The returned task is dropped; the coroutine runs on without it, and refresh() lets no
    // exception of the wait escape.
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto task = refresh(); });

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setObjectName(QStringLiteral("lumivexInfoScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Pulling down runs the same refresh() as the button, and hands over its task so that the
    // widget can tell when it is done. The scroll area sits inside this wrapper, which is
    // therefore the page the stack shows.
    m_pull = new PullToRefresh(m_scroll, [this] { return refresh(); }, m_stack);
    m_stack->addWidget(m_pull);
    m_stack->setCurrentWidget(m_loading);
}

// m_watch doubles as the "already shown" mark, so hiding and showing the tab again neither adds a
// second watch nor recomputes the report.
void LumivexInfoReport::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_watch) return;
    // First shown: the report is computed now, not when the screen opens.
    m_watch = watchProvider(m_container, lumivexInfoProvider, this, [this] { rebuild(); });
    // Draws the state as it is now; the callback above serves later changes.
    rebuild();
}

// Completes on failure as well as on success, since the error is swallowed here and drawn by
// rebuild() from the provider's state.
QCoro::Task<> LumivexInfoReport::refresh() {
    // Invalidate comes before read, so that the wait below is for the new computation and not for
    // the discarded one.
    m_container.invalidate(lumivexInfoProvider);
    // Held weakly, so that this suspended coroutine does not keep the notifier alive by itself.
    std::weak_ptr<AsyncNotifier<LumivexInfoSnapshot>> holder = m_container.read(lumivexInfoProvider);
    try {
        co_await awaitAsyncSnapshot(holder);
    } catch (...) {
        // The failure view shows it.
    }
}

// Called on provider, language and palette changes alike. A change event may arrive before the
// first show, when there is no watch and nothing to draw yet.
void LumivexInfoReport::rebuild() {
    if (!m_watch) return;
    // Set before the branches, so the button has its current text whichever view follows.
    m_refreshButton->setText(tr("Refresh"));
    const AsyncValue<LumivexInfoSnapshot> state = (*m_watch)->state();
    const KitColorScheme& scheme = KitColorScheme::of(this);
    // The error is tested first, so a failed refresh shows the failure even if the state should
    // still carry an earlier value.
    if (state.hasError()) {
        // Error texts can quote configuration such as endpoints, and this label is selectable, so
        // the text passes through the redaction first.
        m_failureText->setText(redactSecrets(errorText(state.errorPtr())));
        m_failureText->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.error.name()));
        m_stack->setCurrentWidget(m_failure);
        return;
    }
    if (!state.showsValue()) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    QWidget* content = buildReport(*state.value());
    // setWidget() would delete the previous page at once. Taking it out first allows
    // deleteLater(), so a page that is still handling an event survives until control is back in
    // the event loop. On the first build there is no page and this is null.
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_content = content;
    if (old) old->deleteLater();
    m_stack->setCurrentWidget(m_pull);
}

// These are technical terms and are not translated. The switch has no default, so the compiler can
// warn when an enumerator is added; a value outside the enum ends as "undefined".
QString LumivexInfoReport::methodTypeLabel(MethodType type) {
    switch (type) {
    case MethodType::undefined: return QStringLiteral("undefined");
    case MethodType::proofable: return QStringLiteral("proofable");
    case MethodType::unproofable: return QStringLiteral("unproofable");
    case MethodType::notSupported: return QStringLiteral("not supported");
    case MethodType::local: return QStringLiteral("local");
    }
    return QStringLiteral("undefined");
}

// Keep in step with methodTypeLabel(): both are called with the same type for one chip, and both
// treat an unknown value as undefined, here grey.
QColor LumivexInfoReport::methodTypeColor(MethodType type) {
    switch (type) {
    case MethodType::undefined: return QColor(0x9E, 0x9E, 0x9E);
    case MethodType::proofable: return QColor(0x4C, 0xAF, 0x50);
    case MethodType::unproofable: return QColor(0xFF, 0x98, 0x00);
    case MethodType::notSupported: return QColor(0xF4, 0x43, 0x36);
    case MethodType::local: return QColor(0x21, 0x96, 0xF3);
    }
    return QColor(0x9E, 0x9E, 0x9E);
}

// Returns a page without a parent, which rebuild() hands to the scroll area. Nothing is updated in
// place: texts, fonts and colours are fixed at creation, so any change of theme or language needs
// a new page.
QWidget* LumivexInfoReport::buildReport(const LumivexInfoSnapshot& snapshot) {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QFont base = font();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("lumivexInfoContent"));
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 24);
    column->setSpacing(10);

    auto* path = selectableText(snapshot.libraryPath, monospace(12), scheme.onSurface);
    path->setObjectName(QStringLiteral("lumivexLibraryPath"));
    auto* found = plainText(snapshot.libraryExists ? tr("Library file found") : tr("Library file not found"),
                            snapshot.libraryExists ? scheme.primary : scheme.error,
                            kitFont(KitTextRole::bodySmall, base));
    found->setObjectName(QStringLiteral("lumivexLibraryFound"));
    column->addWidget(card(QStringLiteral("lumivexLibraryCard"), tr("Native library"), {path, found}, scheme, base));

    for (const LumivexChainSnapshot& chain : snapshot.chains) {
        const QString key = proofChainName(chain.id);
        auto* section = new QWidget;
        // Only the section name contains the chain's key. The names within, such as "lumivexZk" or
        // "lumivexProvers", repeat for each chain, so a lookup has to start from the section.
        section->setObjectName(QStringLiteral("lumivexChain_") + key);
        auto* sectionColumn = new QVBoxLayout(section);
        sectionColumn->setContentsMargins(0, 8, 0, 0);
        sectionColumn->setSpacing(8);
        QFont headingFont = kitFont(KitTextRole::titleMedium, base);
        // Joins the name and the numeric id, so a label "Example" with id 5 reads "Example · 5".
        auto* heading = plainText(ProofChainLabels::label(chain.id) + QStringLiteral(" · ") +
                                      QString::number(chain.chainId),
                                  scheme.onSurface, headingFont);
        heading->setObjectName(QStringLiteral("lumivexChainHeading"));
        sectionColumn->addWidget(heading);
        // Only adds a note. The cards below are still built for such a chain, with whatever the
        // snapshot holds.
        if (!chain.hasRegistry) {
            auto* none = plainText(tr("Not configured"), scheme.onSurfaceVariant(), kitFont(KitTextRole::bodySmall, base));
            none->setObjectName(QStringLiteral("lumivexNotConfigured"));
            sectionColumn->addWidget(none);
        }
        // A session error does not end the section either; it appears above the settings, which
        // help to explain it.
        if (chain.sessionError) {
            auto* error = selectableText(*chain.sessionError, monospace(12), scheme.error);
            error->setObjectName(QStringLiteral("lumivexSessionErrorText"));
            sectionColumn->addWidget(
                card(QStringLiteral("lumivexSessionError"), tr("Session error"), {error}, scheme, base));
        }
        sectionColumn->addWidget(card(QStringLiteral("lumivexZk"), tr("ZK proofs"),
                                      {plainText(chain.zkProof ? tr("Enabled") : tr("Disabled"), scheme.onSurface,
                                                 kitFont(KitTextRole::bodyMedium, base))},
                                      scheme, base));
        sectionColumn->addWidget(card(QStringLiteral("lumivexProvers"), tr("Provers"),
                                      {endpointList(chain.provers, scheme, base)}, scheme, base));
        sectionColumn->addWidget(card(QStringLiteral("lumivexRpcs"), tr("RPC transport"),
                                      {endpointList(chain.rpcs, scheme, base)}, scheme, base));
        // Keys that are absent or only blanks give no card, unlike empty endpoint lists, which say
        // so.
        if (chain.witnessKeys && !chain.witnessKeys->trimmed().isEmpty()) {
            sectionColumn->addWidget(card(QStringLiteral("lumivexWitnessKeys"), tr("Checkpoint witness keys"),
                                          {selectableText(*chain.witnessKeys, monospace(12), scheme.onSurface)},
                                          scheme, base));
        }
        if (!chain.methodSupport.isEmpty()) {
            QList<QWidget*> rows;
            for (const LumivexMethodSupport& m : chain.methodSupport) {
                auto* row = new QWidget;
                row->setObjectName(QStringLiteral("lumivexMethod_") + m.method);
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(0, 0, 0, 0);
                // The stretch of 1 gives the method name the spare width and pushes the chip to
                // the right edge.
                line->addWidget(plainText(m.method, scheme.onSurface, monospace(12)), 1);
                auto* c = chip(methodTypeLabel(m.type), methodTypeColor(m.type));
                c->setObjectName(QStringLiteral("lumivexMethodType"));
                line->addWidget(c);
                rows << row;
            }
            sectionColumn->addWidget(card(QStringLiteral("lumivexMethods"), tr("Method support"), rows, scheme, base));
        }
        column->addWidget(section);
    }
    // Takes up the spare height, so that a short report stays at the top instead of spreading its
    // cards.
    column->addStretch(1);
    return page;
}

void LumivexInfoReport::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) rebuild();
}

} // namespace velkaris
