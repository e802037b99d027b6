#pragma once

// What the product is and who makes it: the logo, the wordmark, the version
// (a progress indicator until it is known, nothing when it cannot be read),
// the tagline, five paragraphs and the maker's credit line.

#include "features/settings/presentation/settings_page.h"

class QLabel;

namespace velkaris {

class AboutScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit AboutScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // "Version 1.0.0+1", or empty while loading or after a failure.
    QString versionLine() const;
    bool versionLoading() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QWidget* m_content = nullptr;
    QLabel* m_version = nullptr;
    QWidget* m_versionSpinner = nullptr;
};

} // namespace velkaris
