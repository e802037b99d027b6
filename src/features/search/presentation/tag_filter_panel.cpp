// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "tag_filter_panel.h"

#include "shared/widgets/font_icon.h"
#include "shared/utils/literal_button_text.h"
#include "shared/widgets/kit_theme.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace {
// The tag a check box stands for (its text has every "&" doubled).
constexpr const char* kTagProperty = "velkarisTag";
} // namespace

// Builds two stacked parts, the header and the body with list and clear button, and starts
// collapsed and hidden; setData shows the panel once there are tags. An empty change action is
// allowed, since each call to it is guarded. The closing retranslate supplies the texts and the
// arrow icon, which are not set anywhere else.
TagFilterPanel::TagFilterPanel(OnChanged onChanged, QWidget* parent) : QWidget(parent), m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("tagFilterPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("tagPanelHeader"));
    m_header->setCursor(Qt::PointingHandCursor);
    // The header is a plain widget without a click signal, so its mouse releases are picked up in
    // eventFilter.
    m_header->installEventFilter(this);
    auto* head = new QHBoxLayout(m_header);
    head->setContentsMargins(14, 8, 8, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = new QLabel(m_header);
    QFont tf = font();
    tf.setPixelSize(15);
    tf.setWeight(QFont::Medium);
    m_title->setFont(tf);
    m_subtitle = new QLabel(m_header);
    m_subtitle->setObjectName(QStringLiteral("tagPanelSubtitle"));
    m_subtitle->setFont(kitFont(KitTextRole::bodySmall, font()));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    head->addLayout(texts, 1);
    m_arrow = new QToolButton(m_header);
    m_arrow->setAutoRaise(true);
    m_arrow->setIconSize(QSize(22, 22));
    connect(m_arrow, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    head->addWidget(m_arrow);
    column->addWidget(m_header);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(8, 0, 8, 8);
    body->setSpacing(4);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("tagPanelList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Viewport and list must stay transparent, or they would cover the rounded tint that
    // paintEvent draws behind them.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Created without a parent because setWidget below hands it over to the scroll area, which
    // then owns it.
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(6, 0, 6, 0);
    m_listLayout->setSpacing(0);
    m_scroll->setWidget(m_list);
    body->addWidget(m_scroll);
    m_clear = new QPushButton(m_body);
    m_clear->setObjectName(QStringLiteral("tagPanelClear"));
    m_clear->setFlat(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    // Its row keeps its height while no tag is ticked: ticking the first
    // tag must not push the buttons below away from the pointer.
    QSizePolicy clearPolicy = m_clear->sizePolicy();
    clearPolicy.setRetainSizeWhenHidden(true);
    m_clear->setSizePolicy(clearPolicy);
    // Only asks for an empty selection; the ticks go away when the owner answers with setData.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (m_onChanged) m_onChanged({});
    });
    body->addWidget(m_clear, 0, Qt::AlignRight);
    column->addWidget(m_body);
    m_body->setVisible(false);
    setVisible(false);
    retranslate();
}

// The one place where the stored selection changes. Both lists are stored before anything is
// redrawn, because rebuildList and retranslate read them. Boxes are recreated only if the offered
// tags or their order differ; otherwise just their ticks are brought in line, which keeps the
// existing widgets and the scroll position.
void TagFilterPanel::setData(const QStringList& available, const QStringList& selection) {
    const bool listChanged = available != m_available;
    m_available = available;
    m_selection = selection;
    // Nothing at all is drawn until there are tags to offer.
    setVisible(!m_available.isEmpty());
    if (listChanged) {
        rebuildList();
    } else {
        for (QCheckBox* box : m_list->findChildren<QCheckBox*>()) {
            // Without the blocker, setChecked would emit toggled and report the owner's own
            // selection back to it as a user change.
            const QSignalBlocker quiet(box);
            box->setChecked(m_selection.contains(box->property(kTagProperty).toString()));
        }
    }
    retranslate();
}

// Empties the layout and creates one box per offered tag, ticked from the stored selection. The
// trailing stretch is a layout item without a widget, hence the null test. Boxes go through
// deleteLater because the change action may lead back here while a box is still emitting its
// toggled signal.
void TagFilterPanel::rebuildList() {
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (const QString& tag : m_available) {
        auto* box = new QCheckBox(literalButtonText(tag), m_list);
        // The raw tag is kept beside the escaped label, so that a tag such as "R&D" is still found
        // by its real text.
        box->setProperty(kTagProperty, tag);
        // Ticked before the signal is connected, so that building the list reports no change.
        box->setChecked(m_selection.contains(tag));
        connect(box, &QCheckBox::toggled, this, [this, tag](bool on) { toggled(tag, on); });
        m_listLayout->addWidget(box);
    }
    m_listLayout->addStretch(1);
    const int rows = m_list->sizeHint().height();
    // Short lists take just the height they need and long ones scroll: rows of 100 give a height
    // of 102, rows of 300 give 220.
    m_scroll->setFixedHeight(std::min(kMaxListHeight, rows + 2));
}

// Works on a copy and leaves the stored selection alone until setData brings the new one. A newly
// ticked tag goes to the end, so the order of ticking is kept: from [a, b], ticking c reports [a,
// b, c], and unticking a reports [b, c].
void TagFilterPanel::toggled(const QString& tag, bool on) {
    QStringList next = m_selection;
    if (on) {
        if (!next.contains(tag)) next << tag;
    } else {
        next.removeAll(tag);
    }
    if (m_onChanged) m_onChanged(next);
}

// The retranslate call is what swaps the arrow icon to match the new state.
void TagFilterPanel::setExpanded(bool expanded) {
    m_expanded = expanded;
    m_body->setVisible(expanded);
    retranslate();
}

QString TagFilterPanel::subtitleText() const { return m_subtitle->text(); }

// Compares the stored raw tag, not the label; null when no box carries that tag.
QCheckBox* TagFilterPanel::checkBoxFor(const QString& tag) const {
    for (QCheckBox* box : m_list->findChildren<QCheckBox*>())
        if (box->property(kTagProperty).toString() == tag) return box;
    return nullptr;
}

// Refreshes everything that depends on language, colours, selection or expansion, so it is run
// after a change to any of them.
void TagFilterPanel::retranslate() {
    m_title->setText(tr("Tags"));
    m_subtitle->setText(m_selection.isEmpty() ? tr("No tags selected")
                                              : tr("%1 selected").arg(m_selection.size()));
    m_clear->setText(tr("Clear selection"));
    m_clear->setVisible(!m_selection.isEmpty());
    const KitColorScheme& scheme = KitColorScheme::of(this);
    QPalette pal = m_subtitle->palette();
    pal.setColor(QPalette::WindowText, scheme.onSurfaceVariant());
    m_subtitle->setPalette(pal);
    m_arrow->setIcon(FontIcon::icon(m_expanded ? u"expand_less" : u"expand_more", scheme.onSurfaceVariant()));
}

// Toggles on a left release over the header. The arrow button consumes its own clicks, so one
// click does not toggle twice. The event is passed on and not swallowed.
bool TagFilterPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_header && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) setExpanded(!m_expanded);
    }
    return QWidget::eventFilter(watched, event);
}

void TagFilterPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(scheme.primary, KitColorScheme::isDarkPalette(this) ? 0.10 : 0.06));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

// Calling retranslate on a palette change does not loop: it sets the palette of the subtitle
// label, not that of the panel.
void TagFilterPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) retranslate();
}

} // namespace velkaris
