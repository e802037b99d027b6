#pragma once

// A flat card of the document-like settings screens: rounded corners (radius
// 12), a thin border in the outline-variant colour, 12 points of space below,
// its content kept inside the rounded shape.

#include <QFrame>

namespace velkaris {

class SettingsDocumentCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 12;
    static constexpr int kSpaceBelow = 12;

    explicit SettingsDocumentCard(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_child;
};

} // namespace velkaris
