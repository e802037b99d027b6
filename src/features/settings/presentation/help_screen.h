#pragma once

// How Velkaris works: a lead, why it suits a mind manager, how to work with
// it, the special lists, provable entries, and the frequently asked questions
// as cards that open and close one by one.

#include "features/settings/presentation/settings_page.h"

namespace velkaris {

class FaqCard;

class HelpScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit HelpScreen(ProviderContainer& container, QWidget* parent = nullptr);
    QList<FaqCard*> faqCards() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QWidget* m_content = nullptr;
};

} // namespace velkaris
