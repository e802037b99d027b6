// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "tag_age_legend.h"

#include "shared/widgets/flow_layout.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace velkaris {

// Shows a chip for each age bucket and two buttons for choosing the chart layout. A press is only
// reported through the callback; the highlight follows m_layout, which the owner sets with
// setChartLayout. retranslate builds the chips and tooltips anew, while paintToggle colours the
// two buttons from m_layout and the colour scheme. The constructor calls both once the widgets
// exist, and changeEvent repeats the one that fits a language or palette change.
TagAgeLegend::TagAgeLegend(TagAgePalette palette, std::function<void(TagChartLayout)> onLayout, QWidget* parent)
    : QWidget(parent), m_palette(palette) {
    setObjectName(QStringLiteral("tagAgeLegend"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_chips = new QWidget(this);
    m_chipLayout = new FlowLayout(10, 4, m_chips);
    // The stretch gives the chips all spare width, which holds the buttons at the right end.
    row->addWidget(m_chips, 1);
    m_barsToggle = new QToolButton(this);
    m_barsToggle->setObjectName(QStringLiteral("tagLayoutBars"));
    m_treemapToggle = new QToolButton(this);
    m_treemapToggle->setObjectName(QStringLiteral("tagLayoutTreemap"));
    for (QToolButton* b : {m_barsToggle, m_treemapToggle}) {
        b->setAutoRaise(true);
        b->setIconSize(QSize(18, 18));
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b, 0, Qt::AlignTop);
    }
    connect(m_barsToggle, &QToolButton::clicked, this, [onLayout] {
        // Calling an empty std::function would throw, so a missing callback makes the press do
        // nothing.
        if (onLayout)
            onLayout(TagChartLayout::bars);
    });
    connect(m_treemapToggle, &QToolButton::clicked, this, [onLayout] {
        if (onLayout)
            onLayout(TagChartLayout::treemap);
    });
    retranslate();
    paintToggle();
}

void TagAgeLegend::setChartLayout(TagChartLayout layout) {
    m_layout = layout;
    paintToggle();
}

QStringList TagAgeLegend::chipTexts() const {
    QStringList texts;
    // Walks the layout rather than the children of m_chips, because chips replaced by retranslate
    // remain children until their deferred deletion has run.
    for (int i = 0; i < m_chipLayout->count(); ++i) {
        if (QWidget* chip = m_chipLayout->itemAt(i)->widget())
            if (auto* label = chip->findChild<QLabel*>(QStringLiteral("tagAgeLegendText")))
                texts << label->text();
    }
    return texts;
}

void TagAgeLegend::retranslate() {
    // A layout item does not own its widget, so the two are released separately. The loop ends
    // when takeAt finds no item and returns null.
    while (QLayoutItem* item = m_chipLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const std::pair<TagAgeBucket, QString> chips[] = {{TagAgeBucket::today, tr("New (today)")},
                                                      {TagAgeBucket::week, tr("Last week")},
                                                      {TagAgeBucket::month, tr("Last month")},
                                                      {TagAgeBucket::rest, tr("Rest")}};
    for (const auto& [bucket, text] : chips) {
        auto* chip = new QWidget(m_chips);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        auto* dot = new QLabel(chip);
        const int side = int(kLegendDotSize);
        // At a pixel ratio of 2 the 9 by 9 dot gets 18 by 18 real pixels; setting the ratio on the
        // pixmap lets the painter below keep using logical units.
        QPixmap pixmap(QSize(side, side) * devicePixelRatioF());
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        pixmap.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished before the pixmap is
            // given to the label.
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(m_palette.of(bucket));
            p.drawEllipse(QRectF(0, 0, kLegendDotSize, kLegendDotSize));
        }
        dot->setPixmap(pixmap);
        row->addWidget(dot);
        auto* label = new QLabel(text, chip);
        label->setObjectName(QStringLiteral("tagAgeLegendText"));
        label->setFont(kitFont(KitTextRole::bodySmall, font()));
        row->addWidget(label);
        m_chipLayout->addWidget(chip);
    }
    m_barsToggle->setToolTip(tr("Bars"));
    m_treemapToggle->setToolTip(tr("Treemap"));
}

void TagAgeLegend::paintToggle() {
    const bool treemap = m_layout == TagChartLayout::treemap;
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_barsToggle->setIcon(FontIcon::icon(u"bar_chart", treemap ? scheme.onSurfaceVariant() : scheme.onPrimary));
    m_treemapToggle->setIcon(FontIcon::icon(u"grid_view", treemap ? scheme.onPrimary : scheme.onSurfaceVariant()));
    const QString on =
        QStringLiteral("QToolButton { background: %1; border-radius: 6px; }").arg(scheme.primary.name());
    // The empty sheet takes away the highlight that the button may still have from the previous
    // layout.
    m_barsToggle->setStyleSheet(treemap ? QString() : on);
    m_treemapToggle->setStyleSheet(treemap ? on : QString());
}

void TagAgeLegend::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A palette change needs no new chips, since the dots take their colours from m_palette and
    // not from the colour scheme.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        paintToggle();
}

} // namespace velkaris
