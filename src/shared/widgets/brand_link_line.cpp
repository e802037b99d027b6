// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "brand_link_line.h"

#include "core/url/link_opener.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QUrl>

namespace velkaris {

// The returned function shares ownership of the opener, so a widget that stores the function keeps
// the opener alive.
OpenLink openLinksThrough(ProviderContainer& container) {
    std::shared_ptr<LinkOpener> opener = container.read(linkOpenerProvider);
    return [opener](const QString& address) {
        // The opener answers at once; whether it opened anything is its own concern.
        [[maybe_unused]] auto task = opener->open(address);
    };
}

// A fixed prefix is wrapped in a function that returns the same string, so both constructors share
// one path and render needs no second case.
BrandLinkLine::BrandLinkLine(const QString& prefix, const QString& linkText, const QString& address,
                             BrandTextStyle style, OpenLink openLink, QWidget* parent)
    : BrandLinkLine([prefix] { return prefix; }, linkText, address, std::move(style), std::move(openLink), parent) {}

// The prefix function is called here already, through render, so it must be callable and ready
// when the line is built.
BrandLinkLine::BrandLinkLine(std::function<QString()> prefix, const QString& linkText, const QString& address,
                             BrandTextStyle style, OpenLink openLink, QWidget* parent)
    : QLabel(parent), m_prefix(std::move(prefix)), m_linkText(linkText), m_address(address),
      m_style(std::move(style)), m_openLink(std::move(openLink)) {
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // QLabel emits linkActivated only while it does not open links itself.
    setOpenExternalLinks(false);
    setFont(m_style.font);
    // The signal's own link text is ignored; activateLink passes on the stored address, free of
    // the escaping done for the markup.
    connect(this, &QLabel::linkActivated, this, [this](const QString&) { activateLink(); });
    render();
}

// The lambda runs tr at each render, which is how the prefix follows a language change.
BrandLinkLine* BrandLinkLine::tarnweaveFooter(BrandTextStyle style, OpenLink openLink, QWidget* parent) {
    return new BrandLinkLine([] { return tr("by "); }, QStringLiteral("Tarnweave"), QString::fromLatin1(kMakerSite),
                             std::move(style), std::move(openLink), parent);
}

// Unlike the footers, this takes a finished prefix string, which stays as given when the language
// changes.
BrandLinkLine* BrandLinkLine::tarnweaveCredit(const QString& prefix, BrandTextStyle style, OpenLink openLink,
                                              QWidget* parent) {
    return new BrandLinkLine(prefix, QStringLiteral("Tarnweave"), QString::fromLatin1(kMakerSite), std::move(style),
                             std::move(openLink), parent);
}

BrandLinkLine* BrandLinkLine::lumivexStatelessFooter(BrandTextStyle style, OpenLink openLink, QWidget* parent) {
    return new BrandLinkLine([] { return tr("secured and verified by "); }, QStringLiteral("lumivex.stateless"),
                             QString::fromLatin1(kLumivexPage), std::move(style), std::move(openLink), parent);
}

// The colours are written into the markup, so a new style needs a fresh render as well as the
// font.
void BrandLinkLine::setStyle(BrandTextStyle style) {
    m_style = std::move(style);
    setFont(m_style.font);
    render();
}

QColor BrandLinkLine::linkColor() const {
    return m_style.color.isValid() ? m_style.color : KitColorScheme::of(this).primary;
}

void BrandLinkLine::activateLink() {
    if (m_openLink) m_openLink(m_address);
}

namespace {

// The alpha is written as a fraction with three decimals: red with alpha 128 becomes
// rgba(255,0,0,0.502).
QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

} // namespace

void BrandLinkLine::render() {
    const QString prefixColor =
        cssColor(m_style.color.isValid() ? m_style.color : palette().color(QPalette::WindowText));
    // One arg call fills all five places at once, so a "%1" inside the prefix or the link text is
    // not taken for a placeholder. The texts and the address are escaped to keep characters such
    // as & and < from being read as markup.
    setText(QStringLiteral("<span style=\"color:%1\">%2</span><a href=\"%3\" style=\"color:%4; "
                           "text-decoration:none\">%5</a>")
                .arg(prefixColor, m_prefix().toHtmlEscaped(), m_address.toHtmlEscaped(),
                     cssColor(linkColor()), m_linkText.toHtmlEscaped()));
    // The label's text is markup, so the accessible name is given separately as plain, unescaped
    // text.
    setAccessibleName(m_prefix() + m_linkText);
}

// Both the palette's colours and the prefix are fixed in the markup at render time, so either
// change means building it again.
void BrandLinkLine::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange) render();
}

} // namespace velkaris
