#pragma once

// Runs the entries clean-up (metadata blocks moved out of the text, tags
// normalised) and shows its progress and outcome until the user closes it.

#include "core/di/provider_container.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velkaris {

class EntriesCleanupRunDialog : public QDialog {
    Q_OBJECT
public:
    EntriesCleanupRunDialog(ProviderContainer& container, QWidget* parent);

    bool isRunning() const { return m_running; }
    QString statusText() const;
    QPushButton* closeButton() const { return m_close; }

    // Starts the job; the dialog stays open when it ends.
    void start();

protected:
    void reject() override;

private:
    void progress(int done, int total);
    void finish(const QString& status);

    ProviderContainer& m_container;
    bool m_running = false;
    QLabel* m_status;
    QProgressBar* m_bar;
    QPushButton* m_close;
};

} // namespace velkaris
