// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "help_screen.h"

#include "core/router/screen_registry.h"
#include "faq_card.h"
#include "reading_page_blocks.h"

#include <QEvent>
#include <QVBoxLayout>

namespace velkaris {

// Builds the page once and watches no provider, because its content is fixed text; only
// changeEvent() builds it again.
HelpScreen::HelpScreen(ProviderContainer& container, QWidget* parent) : SettingsPage(container, parent) {
    setObjectName(QStringLiteral("helpScreen"));
    rebuild();
}

// Searches the current content on every call instead of keeping a list. The pointers are good only
// until the next rebuild(), which puts new cards in place of these. Before any content exists the
// list is empty.
QList<FaqCard*> HelpScreen::faqCards() const {
    return m_content ? m_content->findChildren<FaqCard*>() : QList<FaqCard*>();
}

// Creates the whole page anew rather than updating texts in place. The cards are new as well, so
// every answer the user had opened is closed again after a change of language or palette.
void HelpScreen::rebuild() {
    setTitle(tr("Help"));
    // Filled while still detached from the page and put in place as one widget at the end, so the
    // old content stays where it is until the new one is complete.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The blocks are created with the page as parent, and addWidget() then moves them into
    // content. This is what lets a later rebuild swap them all out through that one widget; a
    // block that is not added here would stay behind on the page.
    const auto add = [column](QWidget* w) { column->addWidget(w); };
    using B = ReadingPageBlocks;

    // Neighbouring literals join into a single source string, and that string is the key for its
    // translation. Changing even one word or space leaves the existing translations without a
    // match until they are updated.
    add(B::lead(tr("Velkaris is built for people who want their notes to stay private, portable, and under their "
                   "own control."),
                this));
    // This and the following paragraphs describe behaviour that is implemented elsewhere, such as
    // encryption, sync and the PIN. Nothing here is linked to it, so a change there has to be
    // carried over by hand.
    add(B::paragraph(tr("Your entries live on your device first. No server of ours reads them. Export, backup and "
                        "sync encrypt on the device, and only you hold the password. Optional blockchain proofs "
                        "register a fingerprint of an entry without publishing its text."),
                     this));

    add(B::heading(tr("Why Velkaris is the right mind manager"), this));
    add(B::paragraph(tr("Collect and manage ideas and content without folders, trees or a rigid structure — the "
                        "order grows out of what you write."),
                     this));
    // Each tr() is one bullet and is translated by itself, so bullets can be added or reordered
    // without touching the others.
    add(B::bullets({tr("No hierarchy required — capture first, and let structure follow later."),
                    tr("Tags instead of trees — related notes form clusters around your topics."),
                    tr("Search across everything — one search covers your whole library."),
                    tr("Several areas at once — work, study and private life side by side without separate "
                       "notebooks."),
                    tr("Privacy and local-first — backups and sync leave the device only encrypted, and only when "
                       "you choose.")},
                   this));

    add(B::heading(tr("How to work with Velkaris"), this));
    add(B::paragraph(
        tr("Capture notes, links and files and give them tags. Browse them as a word cloud, mind map, tag chart or "
           "list, and search the whole library. Entries tagged PRIVATE stay hidden until the PIN stored on this "
           "device is entered. Back up to an encrypted .tarvo file. Sync over Wi-Fi with another device (scan the "
           "QR code, enter the sync password, and both libraries merge) or through an encrypted folder, Google "
           "Drive or iCloud."),
        this));

    add(B::heading(tr("Special lists"), this));
    add(B::paragraph(
        tr("An entry tagged TODO is a checklist. A line starting with # is a block heading: every task up to the "
           "next heading belongs to that block, and checking the heading checks the whole block. In the editor "
           "that heading stays a section heading with its tasks indented underneath. An entry tagged BIRTHDAY "
           "lists one person per line as a name, a date such as 15.03.1990 and an optional group such as Family, "
           "separated by commas. Opening such an entry shows the list, not the raw text."),
        this));

    // The answer about on-chain proofs refers to this heading by its quoted title and says it is
    // above. Renaming or moving the section means changing that answer too, in each translation.
    add(B::heading(tr("Provable entries"), this));
    add(B::paragraph(tr("An optional on-chain proof anchors a cryptographic fingerprint of an entry on a public "
                        "blockchain. It shows that the content existed at a point in time without publishing the "
                        "title, body, tags or attachments: a verifier sees only the hash."),
                     this));
    // The footer mark is quoted word for word inside the string, so a new wording of the mark
    // would not reach this paragraph.
    add(B::paragraph(tr("All chain data is read and verified exclusively through the stateless verification "
                        "client, whose chain reads are proved locally on your device, so no RPC node, indexer or "
                        "other provider has to be trusted. The footer mark \"secured and verified by "
                        "lumivex.stateless\" stands for this guarantee."),
                     this));

    add(B::heading(tr("Frequently asked questions"), this, true));
    // Deliberately not static: tr() has to run on each rebuild to pick up the current language,
    // while a static array would keep the texts of the first one. The size is deduced, so a new
    // question needs only another pair.
    const std::pair<QString, QString> faq[] = {
        {tr("Where is my data stored?"),
         tr("In a local database on your device. We host no notes. Encrypted backups and sync files go only where "
            "you choose.")},
        {tr("What if I forget my backup or sync password?"),
         tr("Encrypted .tarvo files and sync data cannot be opened without it, and there is no way to get a lost "
            "password back. Store it somewhere safe, for example in a password manager.")},
        {tr("How does Wi‑Fi sync work?"),
         tr("One device hosts and shows a QR code, the other scans it, and both use the same sync password. "
            "Entries are matched by their ID and merged: newer edits win, identical copies are skipped. A shared "
            "folder, Google Drive or iCloud work with the same password.")},
        {tr("What is an on-chain proof?"),
         tr("A cryptographic fingerprint of an entry, registered on a public blockchain. It proves that the "
            "content existed at a point in time without revealing it. See \"Provable entries\" above.")},
        {tr("How do TODO blocks work?"),
         tr("A line starting with # opens a block that runs to the next heading. Checking the heading checks "
            "every task in it, unchecking clears them. In the editor the heading is a section title with the "
            "tasks indented. A ! before a task marks it as priority.")},
        {tr("How do I add a birthday?"),
         tr("Tag the entry BIRTHDAY (or GEBURTSTAG) and write one person per line: a name, a date such as "
            "15.03.1990 and, after another comma, an optional group. The birthday list and the entry show name, "
            "date, group and the next birthday.")},
        {tr("What does the PRIVATE tag do?"),
         tr("The entry stays hidden until the PIN from the security settings is entered. The PIN lives only on "
            "this device and locks viewing there; it is not a password for backups or sync.")},
    };
    // Cards appear in the order of the array. They are created without a parent and are adopted by
    // content when added.
    for (const auto& [question, answer] : faq) add(new FaqCard(question, answer));

    // The old content, null on the first pass, has to be passed before m_content is overwritten.
    // Card pointers obtained earlier from faqCards() should be treated as invalid from here on.
    replaceInBody(m_content, content);
    m_content = content;
}

// The texts are translated when the blocks are built, and each card draws its arrow in the colour
// read at that moment. Without a rebuild the page would keep the old language and the arrows their
// old colour.
void HelpScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) rebuild();
}

namespace help_screen_detail {
// Makes the page reachable by its route name through a factory set up during static
// initialization. The route match is ignored because the page takes no parameters.
const ScreenRegistry::Registration kRoute{"settingsHelp", [](const RouteMatch&, ProviderContainer& c) -> QWidget* {
                                              return new HelpScreen(c);
                                          }};
} // namespace help_screen_detail

} // namespace velkaris
