#pragma once

// The floating app menu of the narrow home layout: a veil over the whole
// window that closes the menu when clicked, and a raised card holding the
// brand strip (the wordmark turned to read upwards, the logo under it) beside
// the item list, the version line and the compact brand footer. The card's
// bottom edge sits 8 above the button that opened it, 12 from the window's
// left edge; the place is fixed when the menu opens.

#include "core/di/provider_container.h"

#include <QWidget>

#include <memory>

namespace velkaris {

class AppRouter;
class VelkarisMenuItems;

class VelkarisAppMenu : public QWidget {
    Q_OBJECT
public:
    // Windows whose shorter side is below this get the larger item sizes.
    static constexpr int kSmallWindowBelow = 600;
    static constexpr int kPanelLeft = 12;
    static constexpr int kGapAboveAnchor = 8;
    static constexpr int kBrandStripWidth = 52;

    // Opens the menu over the window of `context`, anchored to it. Does
    // nothing while `context` is not shown in a window.
    static void showOverlay(QWidget* context, ProviderContainer& container);

    QWidget* panel() const { return m_panel; }
    VelkarisMenuItems* items() const { return m_items; }
    QString versionLine() const;
    // Removes the menu from the window.
    void close();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    VelkarisAppMenu(QWidget* window, QPoint panelBottomLeft, ProviderContainer& container);
    void retranslate();
    void placePanel();

    QPoint m_bottomLeft;
    std::weak_ptr<AppRouter> m_router;
    QString m_version;
    QWidget* m_panel;
    VelkarisMenuItems* m_items;
    class QLabel* m_versionLabel;
};

} // namespace velkaris
