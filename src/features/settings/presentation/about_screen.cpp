// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "about_screen.h"

#include "core/di/provider_watch.h"
#include "core/router/screen_registry.h"
#include "core/settings/app_version_info.h"
#include "reading_page_blocks.h"
#include "shared/widgets/brand_link_line.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/velkaris_wordmark.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velkaris {

namespace about_screen_impl {
constexpr int kAboutLogoSize = 120;
constexpr double kWordmarkSize = 28;

// Equal stretches on both sides keep the child at its own width in the middle. The layout makes
// the holder the child's parent; the holder itself has no parent until the caller adds it to a
// layout.
QWidget* centred(QWidget* child) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(child);
    row->addStretch(1);
    return holder;
}
} // namespace about_screen_impl
using namespace about_screen_impl;

AboutScreen::AboutScreen(ProviderContainer& container, QWidget* parent) : SettingsPage(container, parent) {
    setObjectName(QStringLiteral("aboutScreen"));
    body()->setSpacing(16);
    rebuild();
    // The version can arrive after the page is built, so each change reported by the provider
    // builds the content again.
    watchProvider(container, appVersionProvider, this, [this] { rebuild(); });
}

// Gives the label's full text including the word in front of the number, and an empty text while
// loading or after a failure, when there is no label.
QString AboutScreen::versionLine() const { return m_version ? m_version->text() : QString(); }

bool AboutScreen::versionLoading() const { return m_versionSpinner != nullptr; }

// Builds a complete new column from the current version state, language and colours, and swaps it
// for the old one at the end. It runs from the constructor, on version changes and from
// changeEvent, so it must not rely on being called only once.
void AboutScreen::rebuild() {
    setTitle(tr("About Velkaris"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(ReadingPageBlocks::centredLogo(kAboutLogoSize));
    column->addWidget(centred(new VelkarisWordmark(kWordmarkSize)));

    const AsyncValue<AppVersionInfo> version = m_container.read(appVersionProvider)->state();
    // Both pointers refer to widgets inside the old content. They are cleared first because at
    // most one of them is set again below, and versionLine and versionLoading read them to tell
    // which state is shown.
    m_version = nullptr;
    m_versionSpinner = nullptr;
    // Asked before isLoading, so a state that has a value to show gets the label and not the
    // spinner.
    if (version.showsValue()) {
        m_version = new QLabel(QStringLiteral("Version ") + version.value()->display());
        m_version->setObjectName(QStringLiteral("aboutVersion"));
        m_version->setFont(kitFont(KitTextRole::labelSmall, font()));
        // The colour is written into the style sheet as a fixed value and does not follow the
        // palette by itself; changeEvent rebuilds the page for that reason.
        m_version->setStyleSheet(
            QStringLiteral("color: %1;").arg(KitColorScheme::of(this).onSurfaceVariant().name()));
        m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(centred(m_version));
    } else if (version.isLoading()) {
        auto* ring = new ProgressRing(18, 2);
        m_versionSpinner = ring;
        column->addWidget(centred(ring));
    }
    // A failure leaves the line out.

    column->addWidget(ReadingPageBlocks::lead(tr("Your notes stay yours — local-first, encrypted, and verifiable."), this));
    // Not static, because tr has to run again on each rebuild for the paragraphs to follow a
    // language change.
    const QStringList paragraphs{
        tr("Velkaris is a mind manager for your notes, links, shared content and tags. Everything lives on your "
           "device by default. We run no notes backend and cannot read what you write."),
        tr("Backups and sync that leave your device are encrypted end to end, on the device, before they go. "
           "Without your password those copies are useless to anyone — us included."),
        tr("Notes can be provable: a cryptographic fingerprint of an entry is registered on a blockchain and "
           "shows that the content existed at a point in time, without publishing its title, text, tags or "
           "attachments. Only the hash leaves your device."),
        tr("Anyone can check such a proof without trusting anybody, through the Lumivex verification client — "
           "without relying on our servers or any other custodian."),
        tr("Velkaris follows the Web3 ethos: you keep sovereignty over your data, proofs are public and can be "
           "inspected on chain, and no intermediary has to be trusted."),
    };
    for (const QString& p : paragraphs) column->addWidget(ReadingPageBlocks::paragraph(p, this));

    BrandTextStyle style;
    style.font = font();
    style.font.setPixelSize(14);
    auto* credit = BrandLinkLine::tarnweaveCredit(tr("Developed by "), style, openLinksThrough(m_container));
    credit->setObjectName(QStringLiteral("aboutCredit"));
    credit->setStyleSheet(QStringLiteral("color: %1;").arg(KitColorScheme::of(this).onSurfaceVariant().name()));
    column->addWidget(credit);

    // m_content must still name the old widget during this call, so it is updated only afterwards.
    replaceInBody(m_content, content);
    m_content = content;
}

void AboutScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Texts from tr and the colours in the style sheets are fixed when the widgets are made, so
    // either change needs new widgets. Other change events leave the content alone.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) rebuild();
}

namespace about_screen_detail {
// Nothing here refers to this object by name; constructing it ties the route name to the factory.
// The factory ignores the route match, since the page takes no parameters, and returns a screen
// without a parent.
const ScreenRegistry::Registration kRoute{"settingsAbout", [](const RouteMatch&, ProviderContainer& c) -> QWidget* {
                                              return new AboutScreen(c);
                                          }};
} // namespace about_screen_detail

} // namespace velkaris
