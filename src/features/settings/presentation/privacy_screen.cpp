// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "privacy_screen.h"

#include "core/router/screen_registry.h"
#include "reading_page_blocks.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace velkaris {

namespace privacy_screen_impl {
// Side length handed through ReadingPageBlocks::centredLogo to the AppLogo.
constexpr int kPrivacyLogoSize = 100;
} // namespace privacy_screen_impl
using namespace privacy_screen_impl;

// The page is filled here rather than on first show, so imprint() returns a label as soon as the
// object exists.
PrivacyScreen::PrivacyScreen(ProviderContainer& container, QWidget* parent) : SettingsPage(container, parent) {
    setObjectName(QStringLiteral("privacyScreen"));
    rebuild();
}

// Builds the whole column anew on each call instead of updating labels in place, since texts and
// colours are fixed in a label when it is made. Both m_content and m_imprint point to new widgets
// afterwards, so a pointer taken from imprint() must be fetched again after a rebuild.
void PrivacyScreen::rebuild() {
    setTitle(tr("Privacy & legal"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The layout is already installed on content, so addWidget makes content the parent of each
    // block. That is why the blocks can be created without a parent.
    const auto add = [column](QWidget* w) { column->addWidget(w); };
    using B = ReadingPageBlocks;

    add(B::centredLogo(kPrivacyLogoSize));
    // The page is passed to the blocks only as the source of font and colours; it does not become
    // their parent.
    add(B::lead(tr("Privacy by design — aligned with GDPR principles such as data minimisation and purpose "
                   "limitation. This page also contains our disclaimer and imprint."),
                this));

    add(B::smallHeading(tr("Privacy"), this));
    // Paragraph text is HTML-escaped by ReadingPageBlocks, so a translation may contain & or < and
    // still be shown literally.
    add(B::paragraph(tr("We do not collect or process your note content, tags, attachments or sync data within "
                        "the meaning of the GDPR, and we run no service that stores or analyses your entries. All "
                        "entries stay on your device; exports and sync files are encrypted on the device before "
                        "they leave it (AES-256-GCM with a password of your choice)."),
                     this));
    add(B::paragraph(tr("Synchronisation uses only paths you control: device to device over Wi-Fi with a QR code, "
                        "or your own cloud storage such as Google Drive or a folder you choose — never sync "
                        "servers of ours. We never have access to, sight of or copies of your data."),
                     this));
    // The last argument selects the quieter secondary text colour for this optional feature.
    add(B::paragraph(tr("Optional network use: when you capture a URL you may ask for a link preview. Only that URL "
                        "is fetched from the public web to suggest a title and tags — never the entry text."),
                     this, true));

    add(B::smallHeading(tr("Your responsibility"), this));
    add(B::paragraph(tr("Like a sheet of paper: you decide what is written, where it is stored and with whom it is "
                        "shared. We are neither custodian nor host, and we can neither view, audit, restore nor "
                        "delete your entries."),
                     this));

    add(B::smallHeading(tr("Disclaimer"), this));
    add(B::paragraph(tr("You use the software at your own risk — for your backups, passwords, sync paths, optional "
                        "blockchain proofs and the lawfulness of your content. The software comes without warranty "
                        "and without liability for data loss, sync conflicts, outside services (cloud providers, "
                        "e-mail, blockchains) or damages, except where the law does not allow liability to be "
                        "excluded."),
                     this));

    add(B::smallHeading(tr("Terms of use"), this));
    add(B::paragraph(tr("By using the software you accept these terms. It is local software, not a cloud notes "
                        "service. You alone are responsible for your content, backups, passwords and lawful use. "
                        "We may update or discontinue the software; data you have already exported stays yours. "
                        "German law applies where permitted, excluding the UN Convention on Contracts for the "
                        "International Sale of Goods; the place of jurisdiction is our registered seat where "
                        "permitted."),
                     this));

    add(B::smallHeading(tr("Contact"), this));
    add(B::paragraph(tr("If you e-mail us, we process your message only to answer it, on the basis of Art. 6(1)(f) "
                        "GDPR (our legitimate interest in support), and delete it when it is no longer needed."),
                     this));

    add(B::smallHeading(tr("Imprint"), this));
    // The publisher's legal details are not known to this build: the lines
    // hold the customary placeholders until the publisher fills them in.
    const QStringList imprint{
        QStringLiteral("Tarnweave GmbH"),
        QStringLiteral("Musterstraße 1"),
        QStringLiteral("00000 Musterstadt"),
        tr("Germany"),
        QString(),
        tr("E-mail: %1").arg(QStringLiteral("hello@tarnweave.com")),
        tr("Web: %1").arg(QStringLiteral("https://tarnweave.com")),
        QString(),
        tr("Register court: %1").arg(QStringLiteral("N.N.")),
        tr("Register number: %1").arg(QStringLiteral("HRB 000000 B")),
        tr("VAT ID: %1").arg(QStringLiteral("DE000000000")),
        QString(),
        tr("Managing directors: %1").arg(QStringLiteral("N.N.")),
    };
    // One label holds all lines, and each empty entry of the list becomes a blank line between
    // groups: "Germany", an empty entry and the e-mail line join to "Germany", a gap, then the
    // e-mail line. The text has no markup, so the web address is not a clickable link.
    m_imprint = new QLabel(imprint.join(QLatin1Char('\n')));
    m_imprint->setObjectName(QStringLiteral("privacyImprint"));
    // Lets the reader mark and copy the legal details, as in the paragraphs above.
    m_imprint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont f = font();
    // Two pixels below the body size: 16 - 2 = 14.
    f.setPixelSize(ReadingPageBlocks::kBodyPixelSize - 2);
    m_imprint->setFont(f);
    add(m_imprint);

    // The old content must be handed over before m_content is overwritten, or the previous widget
    // could no longer be found and replaced. On the first call m_content is still null.
    replaceInBody(m_content, content);
    m_content = content;
}

// Translated texts, and colours written into style sheets and HTML, do not follow a change of
// language or palette by themselves, so both events rebuild the page.
void PrivacyScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) rebuild();
}

namespace privacy_screen_detail {
// Constructed during static initialisation, which enters the route before any screen is asked for.
// The lambda runs only when the route is opened, and it returns the page without a parent, so the
// caller has to take ownership.
const ScreenRegistry::Registration kRoute{"settingsPrivacy", [](const RouteMatch&, ProviderContainer& c) -> QWidget* {
                                              return new PrivacyScreen(c);
                                          }};
} // namespace privacy_screen_detail

} // namespace velkaris
