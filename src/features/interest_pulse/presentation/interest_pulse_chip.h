#pragma once

// One window chip of the pulse: rounded, filled in the primary container
// colour with bold text while selected, else a faint fill with medium text;
// the fill changes over 200 ms.

#include <QAbstractButton>
#include <QVariantAnimation>

namespace velkaris {

class InterestPulseChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kFillMs = 200;

    explicit InterestPulseChip(QWidget* parent = nullptr);
    void setSelectedLook(bool selected);
    bool selectedLook() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
    // 0 unselected to 1 selected.
    QVariantAnimation m_fill;
};

} // namespace velkaris
