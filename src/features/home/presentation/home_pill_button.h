#pragma once

// The rounded buttons of the home navigation: filled in the primary colours
// ("New"), on a subdued surface ("Search" in the bottom bar) or outlined
// ("Search" in the sidebar), with an icon before the text.

#include <QAbstractButton>

namespace velkaris {

class HomePillButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { filled, subdued, outlined };

    HomePillButton(Look look, QString iconName, int iconSize, QWidget* parent = nullptr);

    Look look() const { return m_look; }
    void setIconSize(int size);
    // Fully rounded ends (pills) or a radius of 12 (sidebar buttons).
    void setFullyRounded(bool rounded);
    void setTextFont(const QFont& font);
    void setPadding(int horizontal, int vertical);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Look m_look;
    QString m_icon;
    int m_iconSize;
    bool m_fullyRounded = true;
    bool m_hover = false;
    int m_padH = 16;
    int m_padV = 10;
};

} // namespace velkaris
