#pragma once

// The small "ticked/total" chip of a to-do card, dimmed while the card is shut.

#include <QWidget>

namespace velkaris {

class TodoCountChip : public QWidget {
    Q_OBJECT
public:
    explicit TodoCountChip(QWidget* parent = nullptr);

    void setLabel(const QString& label);
    const QString& label() const { return m_label; }
    void setMuted(bool muted);
    bool isMuted() const { return m_muted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont chipFont() const;
    QString m_label;
    bool m_muted = false;
};

} // namespace velkaris
