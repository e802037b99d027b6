#pragma once

// One backup file this device wrote, as the restore half of the backup screen
// lists it: icon, file name, its time and path (the path alone when the file
// is gone), a chevron, and in developer mode an analysis button. A tap starts
// the restore of that file; a card whose file is gone cannot be tapped.

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace velkaris {

class ClampedTextLabel;

class BackupKnownFileCard : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString path;
        bool developerMode = false;
        // Off: the subtitle is the path alone (the backup analysis lists them so).
        bool showModifiedTime = true;
        // What a tap does: the restore on the backup screen.
        std::function<void(const QString&)> onRestore;
        std::function<void(const QString&)> onAnalyze;
    };

    explicit BackupKnownFileCard(Config config, QWidget* parent = nullptr);

    const QString& path() const { return m_config.path; }
    bool fileExists() const { return m_exists; }
    // Busy screens disable every card; a missing file keeps its card disabled.
    void setBusy(bool busy);
    QToolButton* analyzeButton() const { return m_analyze; }
    QString subtitle() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void restyle();

    Config m_config;
    bool m_exists = false;
    QLabel* m_icon;
    QLabel* m_title;
    ClampedTextLabel* m_subtitle;
    QToolButton* m_analyze = nullptr;
    QLabel* m_chevron;
};

} // namespace velkaris
