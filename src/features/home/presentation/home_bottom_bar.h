#pragma once

// The bar along the bottom of the narrow home layout: the place of the app
// menu button, the search pill in the middle and the new-entry pill at the
// right, on a translucent band with a soft shadow cast upwards and the glow
// line along its top edge while an automatic backup or sync runs.

#include "core/di/provider_container.h"

#include <QWidget>

namespace velkaris {

class HomePillButton;
class MenubarGlowLine;

class HomeBottomBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;
    static constexpr int kMenuSlot = 48;

    explicit HomeBottomBar(ProviderContainer& container, QWidget* parent = nullptr);

    // The bar's height under `context`: its bottom safe-area inset (none on
    // a desktop window) plus 64.
    static double heightFor(const QWidget* context);

    HomePillButton* searchPill() const { return m_search; }
    HomePillButton* newPill() const { return m_new; }
    MenubarGlowLine* glowLine() const { return m_glow; }
    QWidget* menuSlot() const { return m_menuSlot; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    ProviderContainer& m_container;
    QWidget* m_menuSlot;
    HomePillButton* m_search;
    HomePillButton* m_new;
    MenubarGlowLine* m_glow;
    bool m_jobRunning = false;
};

} // namespace velkaris
