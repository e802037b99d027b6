// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "proof_chain_picker.h"

#include "core/blockchain/contract_config.h"
#include "proof_testnet_info_banner.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velkaris {

namespace proof_chain_picker_detail {

// One chain: a radio mark, the label and its description below, the whole
// surface one tap target that answers only while enabled.
class ChainOption : public QWidget {
public:
    // The texts and the mark are plain labels, which ignore mouse events, so a click on them
    // reaches this widget and the whole row acts as one target.
    ChainOption(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        m_mark = new QLabel(this);
        // The same 20 pixels as the pixmap drawn in set(), so the texts do not shift when the mark
        // changes.
        m_mark->setFixedSize(20, 20);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_label = new QLabel(this);
        m_description = new QLabel(this);
        m_description->setWordWrap(true);
        texts->addWidget(m_label);
        texts->addWidget(m_description);
        row->addWidget(m_mark, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
    }

    // Sets everything that depends on language, look, selection or availability in one go. Nothing
    // is compared with the old state, so calling it again with the same values is harmless.
    void set(const QString& label, const QString& description, bool selected, bool enabled) {
        m_selected = selected;
        m_enabled = enabled;
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        const KitColorScheme& scheme = KitColorScheme::of(this);
        m_label->setText(label);
        m_description->setText(description);
        QFont labelFont = kitFont(KitTextRole::bodyMedium, font());
        labelFont.setWeight(QFont::DemiBold);
        m_label->setFont(labelFont);
        // The picker's small muted description: 10 points.
        QFont small = font();
        small.setPointSizeF(10);
        m_description->setFont(small);
        // Mixed over the surface and set as style sheets, which the
        // application's own sheet would otherwise override.
        const QColor surface = scheme.surface;
        m_label->setStyleSheet(QStringLiteral("color: %1;").arg(
            (enabled ? scheme.onSurface : blendColors(surface, scheme.onSurface, 0.45)).name()));
        m_description->setStyleSheet(QStringLiteral("color: %1;").arg(
            (enabled ? scheme.onSurfaceVariant() : blendColors(surface, scheme.onSurfaceVariant(), 0.6)).name()));
        const QColor markColor = enabled ? scheme.primary : withOpacity(scheme.onSurface, 0.38);
        // The screen's pixel ratio is passed on so that the mark stays sharp on high-density
        // displays.
        m_mark->setPixmap(FontIcon::pixmap(
            selected ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"), 20,
            markColor, devicePixelRatioF()));
        // The labels repaint themselves, but the background is drawn in paintEvent() from
        // m_selected and needs its own request.
        update();
    }
    bool isOptionEnabled() const { return m_enabled; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on release and inside the bounds, so a press can still be taken back by dragging
        // off the option before letting go.
        if (m_enabled && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }
    void paintEvent(QPaintEvent*) override {
        const KitColorScheme& scheme = KitColorScheme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        // Both fills are translucent, so what lies behind the option shines through; selection
        // changes the tint and not the shape.
        p.fillPath(path, m_selected ? withOpacity(scheme.primaryContainer, 0.35)
                                    : withOpacity(scheme.highestContainerOrSurface(), 0.40));
    }

private:
    std::function<void()> m_onTap;
    QLabel* m_mark;
    QLabel* m_label;
    QLabel* m_description;
    bool m_selected = false;
    bool m_enabled = true;
};

} // namespace proof_chain_picker_detail
namespace pcpd = proof_chain_picker_detail;

// The picker reports a tap but does not move the selection itself. The owner decides and calls
// setSelected() for the mark to follow.
ProofChainPicker::ProofChainPicker(ProofChainId selected, std::function<void(ProofChainId)> onChanged,
                                   QWidget* parent)
    : QWidget(parent), m_selected(selected), m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("proofChainPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_heading = new QLabel(this);
    // Capturing this is sound because the option is a child of the picker and is destroyed with
    // it.
    m_gnosis = new pcpd::ChainOption([this] { tapped(ProofChainId::gnosis); }, this);
    m_gnosis->setObjectName(QStringLiteral("proofChainGnosis"));
    m_sepolia = new pcpd::ChainOption([this] { tapped(ProofChainId::sepolia); }, this);
    m_sepolia->setObjectName(QStringLiteral("proofChainSepolia"));
    m_warning = new ProofTestnetInfoBanner(this);
    column->addWidget(m_heading);
    column->addWidget(m_gnosis);
    column->addWidget(m_sepolia);
    column->addWidget(m_warning);
    // Comes last because it writes to the heading, both options and the warning, which must all
    // exist by then.
    retranslate();
}

// Does not call m_onChanged, so an owner may call it from within that callback without starting a
// loop.
void ProofChainPicker::setSelected(ProofChainId chain) {
    m_selected = chain;
    retranslate();
}

// Any chain other than gnosis is answered with the Sepolia option.
QWidget* ProofChainPicker::option(ProofChainId chain) const {
    return chain == ProofChainId::gnosis ? m_gnosis : m_sepolia;
}

bool ProofChainPicker::isOptionEnabled(ProofChainId chain) const {
    // The cast holds because the constructor creates both options as ChainOption; a different
    // widget there would break it.
    return static_cast<pcpd::ChainOption*>(option(chain))->isOptionEnabled();
}

// Asks for isHidden() and not isVisible(), which would also be false while the picker itself is
// not on screen.
bool ProofChainPicker::showsTestnetWarning() const { return !m_warning->isHidden(); }

void ProofChainPicker::tapped(ProofChainId chain) {
    // An empty callback is allowed. A tap on the chain already selected is reported too, so the
    // receiver must cope with a repeat.
    if (m_onChanged) m_onChanged(chain);
}

// The single place that writes texts, colours and selection, used by the constructor,
// setSelected() and changeEvent(), so the three cannot drift apart.
void ProofChainPicker::retranslate() {
    QFont headingFont = kitFont(KitTextRole::titleMedium, font());
    headingFont.setWeight(QFont::DemiBold);
    m_heading->setFont(headingFont);
    m_heading->setText(QStringLiteral("Blockchain"));
    // Gnosis can be chosen only if its profile has a registry, while Sepolia is always enabled.
    // Selection and availability are independent: a selected Gnosis without a registry shows a
    // filled mark in muted colours and ignores taps.
    static_cast<pcpd::ChainOption*>(m_gnosis)->set(
        QStringLiteral("Gnosis Chain"),
        tr("Mainnet on Gnosis Chain — durable public record, intended for serious proofs."),
        m_selected == ProofChainId::gnosis, proofChainProfile(ProofChainId::gnosis).hasRegistry());
    static_cast<pcpd::ChainOption*>(m_sepolia)->set(
        tr("Sepolia (testnet)"), tr("Ethereum testnet — for trials only; not a secure long-term proof."),
        m_selected == ProofChainId::sepolia, true);
    // The notice follows the selection, so it disappears as soon as Gnosis is set.
    m_warning->setVisible(m_selected == ProofChainId::sepolia);
}

void ProofChainPicker::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The options keep their colours in style sheets and pixmaps, which do not follow a palette
    // change by themselves, so they are written again.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) retranslate();
}

} // namespace velkaris
