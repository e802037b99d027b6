#pragma once

// One choice of a settings list where exactly one choice holds: a title, an
// optional subtitle under it and, on the selected row, a check mark in the
// accent colour at its end. A click or Enter runs the tap action.

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace velkaris {

class SettingsOptionRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCheckSize = 20;

    SettingsOptionRow(const QString& title, const QString& subtitle, bool selected, std::function<void()> onTap,
                      QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    QString title() const;
    QLabel* checkMark() const { return m_check; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QLabel* m_title;
    QLabel* m_subtitle = nullptr;
    QLabel* m_check;
    bool m_selected;
    bool m_hovered = false;
    std::function<void()> m_onTap;
};

} // namespace velkaris
