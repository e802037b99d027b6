#pragma once

// The top of the home sidebar: the logo beside the wordmark and the version
// line ("Version 1.0.0+1", "Version …" until the version is known).

#include <QWidget>

class QLabel;

namespace velkaris {

class AppLogo;
class VelkarisWordmark;

class VelkarisSidebarHeader : public QWidget {
    Q_OBJECT
public:
    // `versionDisplay` empty: the version could not be read.
    VelkarisSidebarHeader(bool compact, QString versionDisplay, QWidget* parent = nullptr);

    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);
    QString versionText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void retranslate();

    bool m_compact;
    QString m_version;
    AppLogo* m_logo = nullptr;
    VelkarisWordmark* m_wordmark = nullptr;
    QLabel* m_versionLabel = nullptr;
};

} // namespace velkaris
