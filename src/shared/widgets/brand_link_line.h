#pragma once

// One line of text that ends in a link: the prefix in the given style, then
// the link text in the style's colour (the theme's primary colour when the
// style has none). A click on the link opens its address in the browser.

#include "core/di/provider_container.h"

#include <QColor>
#include <QFont>
#include <QLabel>

#include <functional>
#include <optional>

namespace velkaris {

// Opens a web address; screens pass `openLinksThrough(container)`.
using OpenLink = std::function<void(const QString& address)>;
OpenLink openLinksThrough(ProviderContainer& container);

struct BrandTextStyle {
    QFont font;
    QColor color; // invalid: the theme's primary colour for the link, the label's own for the prefix
};

class BrandLinkLine : public QLabel {
    Q_OBJECT
public:
    // The maker's web site and the verification client's page on it.
    static constexpr const char* kMakerSite = "https://tarnweave.com";
    static constexpr const char* kLumivexPage = "https://tarnweave.com/lumivex";

    BrandLinkLine(const QString& prefix, const QString& linkText, const QString& address, BrandTextStyle style,
                  OpenLink openLink, QWidget* parent = nullptr);
    // A line whose prefix is an interface text, asked for again whenever the
    // language changes.
    BrandLinkLine(std::function<QString()> prefix, const QString& linkText, const QString& address,
                  BrandTextStyle style, OpenLink openLink, QWidget* parent = nullptr);

    static BrandLinkLine* tarnweaveFooter(BrandTextStyle style, OpenLink openLink, QWidget* parent = nullptr);
    static BrandLinkLine* tarnweaveCredit(const QString& prefix, BrandTextStyle style, OpenLink openLink,
                                          QWidget* parent = nullptr);
    static BrandLinkLine* lumivexStatelessFooter(BrandTextStyle style, OpenLink openLink, QWidget* parent = nullptr);

    const QString& address() const { return m_address; }
    void setStyle(BrandTextStyle style);
    QColor linkColor() const;
    // What a click on the link does (tests call it in place of a click).
    void activateLink();

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    std::function<QString()> m_prefix;
    QString m_linkText;
    QString m_address;
    BrandTextStyle m_style;
    OpenLink m_openLink;
};

} // namespace velkaris
