#pragma once

// The main button of the backup screen ("Create backup", "Choose backup
// file"): an icon before its text; while busy it is disabled and shows a small
// progress circle in place of the icon.

#include <QPushButton>

class QLabel;

namespace velkaris {

class ProgressRing;

class BackupActionButton : public QPushButton {
    Q_OBJECT
public:
    BackupActionButton(QString iconName, QWidget* parent = nullptr);

    void setLabel(const QString& text);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    ProgressRing* ring() const { return m_ring; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QString m_iconName;
    bool m_busy = false;
    ProgressRing* m_ring;
};

} // namespace velkaris
