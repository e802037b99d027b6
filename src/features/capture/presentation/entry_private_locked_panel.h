#pragma once

// What the entry view shows of a private entry while private entries are
// locked: faded lines where the text would be, a lock, why the content is
// hidden, and a button to unlock with the PIN.

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace velkaris {

class EntryPrivateLockedPanel : public QFrame {
    Q_OBJECT
public:
    EntryPrivateLockedPanel(std::function<void()> onUnlock, QWidget* parent = nullptr);
    QPushButton* unlockButton() const { return m_unlock; }
    QString heading() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void restyle();

    std::function<void()> m_onUnlock;
    QLabel* m_lock;
    QLabel* m_heading;
    QLabel* m_text;
    QPushButton* m_unlock;
};

} // namespace velkaris
