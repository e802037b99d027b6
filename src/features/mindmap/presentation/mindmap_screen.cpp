// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "mindmap_screen.h"

#include "core/router/screen_registry.h"
#include "mindmap_view.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/back_action.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velkaris {

MindmapScreen::MindmapScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mindmapScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    m_back = new BackAction(container, this);
    // The title starts out empty; retranslate() at the end of the constructor fills it, so the
    // text is set in one place for both the first display and later language changes. That call
    // has to come after this line, since it writes through m_title.
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    column->addLayout(bar);
    m_view = new MindmapView(container, {}, {}, this);
    column->addWidget(m_view, 1);
    retranslate();
}

void MindmapScreen::retranslate() {
    m_title->setTitle(tr("Mind map"));
}

// Qt sends LanguageChange when a translator is installed or removed, which is when tr() can give
// another text.
void MindmapScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

namespace mindmap_screen_detail {
// The builder captures nothing and takes its container at call time. The screen it returns has no
// parent, so the caller has to take ownership.
const ScreenRegistry::Registration kMindmapRoute{
    "mindmap",
    [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new MindmapScreen(container); }};
} // namespace mindmap_screen_detail

} // namespace velkaris
