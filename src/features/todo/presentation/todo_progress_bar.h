/*
 * Keeps the progress as an optional fraction from 0 to 1, where an empty value, not a separate
 * flag, selects the moving form.
 */
#pragma once

// A thin progress bar with rounded ends. Without a value it shows the moving,
// indeterminate form.

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace velkaris {

class TodoProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit TodoProgressBar(int thickness, QWidget* parent = nullptr);

    void setValue(std::optional<double> value);
    const std::optional<double>& value() const { return m_value; }
    void setColors(const QColor& bar, const QColor& background);
    const QColor& barColor() const { return m_bar; }
    const QColor& backgroundColor() const { return m_background; }
    bool isIndeterminate() const { return !m_value.has_value(); }

    // Only the widths are real suggestions; the constructor fixes the height to the same
    // thickness.
    QSize sizeHint() const override { return {80, m_thickness}; }
    QSize minimumSizeHint() const override { return {16, m_thickness}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncAnimation();
    int m_thickness;
    // Starts at zero rather than empty, so a new bar shows an empty track and does not sweep until
    // it is told to.
    std::optional<double> m_value = 0.0;
    QColor m_bar;
    QColor m_background;
    QVariantAnimation m_sweep;
};

} // namespace velkaris
