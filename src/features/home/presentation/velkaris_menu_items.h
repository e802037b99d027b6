#pragma once

// The app menu's item list. Inline, the sidebar shows it stretched across its
// width with a chevron after each primary item and pushes the chosen route
// itself; floating, the app menu panel shows it as wide as its widest item
// and hands the chosen route to the panel. The list follows the switches,
// counts and developer mode it depends on while it is shown.

#include "core/di/provider_container.h"
#include "features/home/domain/app_menu_entries.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace velkaris {

class VelkarisMenuItems : public QWidget {
    Q_OBJECT
public:
    enum class Mode { inlined, floating };

    struct TileSizes {
        int icon;
        int text;
        int verticalPadding;
        bool operator==(const TileSizes&) const = default;
    };
    // The larger sizes serve the floating panel on a small window only.
    static TileSizes sizesFor(AppMenuEntry::Kind kind, bool large);
    static constexpr int kIconGap = 12;
    static constexpr int kDividerIndent = 12;

    // `onNavigate` receives the chosen route; inline lists without it push
    // the route through the router.
    VelkarisMenuItems(ProviderContainer& container, Mode mode, bool largeSizes = false,
                      std::function<void(const QString&)> onNavigate = {}, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    bool usesLargeSizes() const { return m_large; }
    const std::vector<AppMenuEntry>& entries() const { return m_entries; }
    // The item's button, or null when the item is not shown.
    QAbstractButton* tileFor(const QString& route) const;
    // The labels of the shown items, dividers as "—", top to bottom.
    QStringList outline() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    AppMenuState currentState() const;
    void choose(const QString& route);

    ProviderContainer& m_container;
    Mode m_mode;
    bool m_large;
    std::function<void(const QString&)> m_onNavigate;
    QVBoxLayout* m_column;
    std::vector<AppMenuEntry> m_entries;
    std::vector<QAbstractButton*> m_tiles;
};

} // namespace velkaris
