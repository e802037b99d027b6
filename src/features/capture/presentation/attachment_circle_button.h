#pragma once

// The small round button on an attachment tile: a 15-point sign on a filled circle.

#include <QAbstractButton>
#include <QColor>

namespace velkaris {

class AttachmentCircleButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Glyph { download, cross };

    AttachmentCircleButton(Glyph glyph, QColor fill, QColor foreground, QWidget* parent = nullptr);

    Glyph glyph() const { return m_glyph; }
    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

    static constexpr int kDiameter = 26;
    static constexpr int kGlyphSize = 15;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph m_glyph;
    QColor m_fill;
    QColor m_foreground;
};

} // namespace velkaris
