#pragma once

// Plain text whose web addresses can be clicked: each address is a span in
// the primary colour, underlined, that opens through the link opener; the
// rest of the text stays as it is.

#include "shared/widgets/auto_height_text_browser.h"

#include <QColor>
#include <QFont>

namespace velkaris {

class LinkableText : public AutoHeightTextBrowser {
    Q_OBJECT
public:
    explicit LinkableText(OpenLink openLink, QWidget* parent = nullptr);

    // `color` invalid: the palette's text colour.
    void setText(const QString& text, const QFont& font, const QColor& color = QColor());
    const QString& text() const { return m_text; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    QString m_text;
    QFont m_font;
    QColor m_color;
};

} // namespace velkaris
