#pragma once

// The end of the application menu and the home sidebar: the verification
// client's mark, tinted in the footer's text colour, beside the maker line and
// the verification line, in small muted text.

#include "shared/widgets/brand_link_line.h"

#include <QWidget>

class QLabel;

namespace velkaris {

class MenuBrandFooter : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kMarkResource = ":/assets/branding/lumivex_stateless_mark.png";

    MenuBrandFooter(bool compact, OpenLink openLink, QWidget* parent = nullptr);

    int markSize() const { return m_compact ? 16 : 20; }
    double textPixelSize() const { return m_compact ? 8 : 9; }
    QColor textColor() const;
    BrandLinkLine* makerLine() const { return m_maker; }
    BrandLinkLine* verificationLine() const { return m_verification; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshMark();
    BrandTextStyle lineStyle() const;
    bool m_compact;
    QLabel* m_mark = nullptr;
    BrandLinkLine* m_maker = nullptr;
    BrandLinkLine* m_verification = nullptr;
};

} // namespace velkaris
