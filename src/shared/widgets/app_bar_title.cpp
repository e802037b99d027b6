/*
 * Lays out the logo and an elided title in one row of fixed height. The title label keeps the full
 * text, so setTitle and title go straight to it and what is read back is never the shortened form.
 */
#include "shared/widgets/app_bar_title.h"

#include "shared/widgets/app_logo.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/kit_theme.h"

#include <QHBoxLayout>

namespace velkaris {

AppBarTitle::AppBarTitle(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    m_logo = new AppLogo(kLogoSize, this);
    layout->addWidget(m_logo, 0, Qt::AlignVCenter);
    m_title = new ElidedLabel(title, this);
    QFont font = kitFont(KitTextRole::titleLarge, this->font());
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    m_title->setFont(font);
    // The label's own width hint is ignored, so a long title cannot widen the bar; the stretch of
    // 1 gives it what the logo leaves.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_title, 1, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AppBarTitle::setTitle(const QString& title) { m_title->setFullText(title); }

QString AppBarTitle::title() const { return m_title->fullText(); }

} // namespace velkaris
