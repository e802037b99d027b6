#pragma once

// The small modal dialog shown while a backup file is chosen, read and
// decrypted: a progress circle and "Reading backup…". The reading starts once,
// after the first frame; the dialog cannot be dismissed meanwhile.

#include <QDialog>

#include <functional>

class QLabel;

namespace velkaris {

class BackupReadingDialog : public QDialog {
    Q_OBJECT
public:
    explicit BackupReadingDialog(QWidget* parent);

    void setStartWork(std::function<void()> start) { m_start = std::move(start); }
    void closeNow();
    QLabel* textLabel() const { return m_text; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::function<void()> m_start;
    bool m_started = false;
    QLabel* m_text;
};

} // namespace velkaris
