#pragma once

// An icon of the kit in a colour taken from the widget's theme; it repaints
// when the palette (and so the theme) changes.

#include "shared/widgets/kit_icons.h"
#include "shared/widgets/kit_theme.h"

#include <QLabel>

#include <functional>

namespace velkaris {

class KitIconLabel : public QLabel {
    Q_OBJECT
public:
    using ColorOf = std::function<QColor(const KitColorScheme&)>;
    KitIconLabel(KitIcon icon, int size, ColorOf colorOf, QWidget* parent = nullptr);

    KitIcon kitIcon() const { return m_icon; }
    QColor iconColor() const { return m_colorOf(KitColorScheme::of(this)); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    KitIcon m_icon;
    int m_size;
    ColorOf m_colorOf;
};

} // namespace velkaris
