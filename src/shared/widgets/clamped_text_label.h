#pragma once

// Wrapped text cut to a number of lines, the last one ending in an ellipsis
// when the text goes on.

#include <QColor>
#include <QWidget>

namespace velkaris {

class ClampedTextLabel : public QWidget {
    Q_OBJECT
public:
    ClampedTextLabel(int maxLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // Invalid: the palette's text colour.
    void setColor(const QColor& color);
    // The lines shown at `width`, the last one already cut.
    QStringList visibleLines(int width) const;
    // The same for any text and font (lists that paint their rows themselves).
    static QStringList linesFor(const QString& text, const QFont& font, int width, int maxLines);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int m_maxLines;
    QString m_text;
    QColor m_color;
};

} // namespace velkaris
