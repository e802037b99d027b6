// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "dismissed_topics_section.h"

#include "features/topics/data/mindboard_providers.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

// Builds a header that folds and unfolds the list below it. The constructor only lays out the
// widgets; retranslate fills in texts and icons, and rebuildRows creates the topic rows, so both
// must run once at the end.
DismissedTopicsSection::DismissedTopicsSection(ProviderContainer& container, std::vector<Topic> topics,
                                               bool initiallyExpanded, QWidget* parent)
    : QWidget(parent), m_container(container), m_topics(std::move(topics)),
      m_initiallyExpanded(initiallyExpanded), m_expanded(initiallyExpanded) {
    setObjectName(QStringLiteral("dismissedTopicsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_header = new QToolButton(this);
    m_header->setObjectName(QStringLiteral("dismissedTopicsHeader"));
    m_header->setAutoRaise(true);
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setMinimumHeight(48);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(12, 4, 12, 4);
    headerRow->setSpacing(12);
    // A tool button's own size hint knows nothing of the layout inside it:
    // the layout sets its least size, so the title and the count below it
    // never overlap.
    headerRow->setSizeConstraint(QLayout::SetMinimumSize);
    auto* icon = new QLabel(m_header);
    icon->setObjectName(QStringLiteral("dismissedTopicsIcon"));
    // The labels lie on top of the button and would otherwise take the mouse events meant for it;
    // the same holds for the title, count and arrow.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerRow->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = new QLabel(m_header);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont titleFont = kitFont(KitTextRole::bodyMedium, font());
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_count = new QLabel(m_header);
    m_count->setObjectName(QStringLiteral("dismissedTopicsCount"));
    m_count->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_count->setFont(kitFont(KitTextRole::bodySmall, font()));
    texts->addWidget(m_title);
    texts->addWidget(m_count);
    headerRow->addLayout(texts, 1);
    m_arrow = new QLabel(m_header);
    m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerRow->addWidget(m_arrow);
    column->addWidget(m_header);
    connect(m_header, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });

    m_explanation = new QLabel(this);
    m_explanation->setWordWrap(true);
    m_explanation->setContentsMargins(12, 0, 12, 4);
    m_explanation->setFont(kitFont(KitTextRole::bodySmall, font()));
    column->addWidget(m_explanation);
    m_rows = new QWidget(this);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(12, 0, 4, 0);
    m_rowLayout->setSpacing(0);
    column->addWidget(m_rows);
    retranslate();
    rebuildRows();
}

void DismissedTopicsSection::setTopics(std::vector<Topic> topics, bool initiallyExpanded) {
    // Only a change of the flag from false to true opens the section. If it was true before and
    // the user has folded the section, a refresh with true leaves it folded, and a change to false
    // does not fold an open one.
    if (initiallyExpanded && !m_initiallyExpanded)
        m_expanded = true;
    m_initiallyExpanded = initiallyExpanded;
    m_topics = std::move(topics);
    // Updates the count in the header, which shows even while the section is folded; the rows
    // follow separately.
    retranslate();
    rebuildRows();
}

void DismissedTopicsSection::setExpanded(bool expanded) {
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    // The arrow depends on m_expanded, so the header is redrawn along with the rows.
    retranslate();
    rebuildRows();
}

QString DismissedTopicsSection::countText() const {
    return m_count->text();
}

QPushButton* DismissedTopicsSection::showAgainButton(const QString& uid) const {
    // Relies on the object name that rebuildRows gives the button, so the prefix must be the same
    // in both places. The result is null when no button has that name.
    return m_rows->findChild<QPushButton*>(QStringLiteral("showAgain:") + uid);
}

void DismissedTopicsSection::rebuildRows() {
    while (QLayoutItem* item = m_rowLayout->takeAt(0)) {
        // takeAt hands over the layout item but not its widget, which still belongs to m_rows, so
        // both are disposed of. The widget goes later because a rebuild may happen while one of
        // its buttons is still handling a click.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_explanation->setVisible(m_expanded);
    m_rows->setVisible(m_expanded);
    // Rows exist only for an open section; setExpanded and setTopics come back here to build them
    // when needed.
    if (!m_expanded)
        return;
    const KitColorScheme& scheme = KitColorScheme::of(this);
    for (const Topic& topic : m_topics) {
        auto* row = new QWidget(m_rows);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel(topic.name, row);
        // A name with markup such as "<b>x</b>" would otherwise be detected as rich text and shown
        // formatted.
        name->setTextFormat(Qt::PlainText);
        line->addWidget(name, 1);
        auto* button = new QPushButton(FontIcon::icon(u"visibility", scheme.primary), tr("Show again"), row);
        button->setObjectName(QStringLiteral("showAgain:") + topic.uid);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // The topic is captured by copy, since setTopics replaces m_topics and a reference into it
        // would dangle.
        connect(button, &QPushButton::clicked, this, [this, topic] { showAgain(topic); });
        line->addWidget(button);
        m_rowLayout->addWidget(row);
    }
}

// Takes the topic by value: the coroutine outlives the click, and the button that holds the
// captured copy may be deleted during the wait.
QCoro::Task<> DismissedTopicsSection::showAgain(Topic topic) {
    // Bound before the wait, so that the steps after it use the container and the coroutine's own
    // copies and not this widget, which may be gone by then.
    ProviderContainer& container = m_container;
    auto topics = container.read(topicsRepositoryProvider);
    co_await topics->restore(topic.uid);
    // Follows the awaited restore, so that views which read again find the topic already restored.
    invalidateTopicViews(container);
    AppSnackBar::showGlobal(
        QCoreApplication::translate("velkaris::DismissedTopicsSection", "\"%1\" is shown again.")
            .arg(topic.name));
}

// Besides the texts this redraws the header icons, so it also serves folding, new topics and
// palette changes.
void DismissedTopicsSection::retranslate() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    if (auto* icon = m_header->findChild<QLabel*>(QStringLiteral("dismissedTopicsIcon")))
        icon->setPixmap(
            FontIcon::pixmap(u"visibility_off", 20, scheme.onSurfaceVariant(), devicePixelRatioF()));
    // The pixmap has its colour and pixel density drawn in, so it has to be made anew when the
    // scheme changes.
    m_arrow->setPixmap(FontIcon::pixmap(m_expanded ? u"keyboard_arrow_up" : u"keyboard_arrow_down", 20,
                                        scheme.onSurfaceVariant(), devicePixelRatioF()));
    m_title->setText(tr("Not interested"));
    m_count->setText(QString::number(m_topics.size()));
    m_explanation->setText(tr("These topics stay hidden and are not suggested again."));
}

void DismissedTopicsSection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The "Show again" texts are set only while rows are built, so a new language needs the
        // rebuild as well.
        retranslate();
        rebuildRows();
    } else if (event->type() == QEvent::PaletteChange) {
        retranslate();
    }
}

} // namespace velkaris
