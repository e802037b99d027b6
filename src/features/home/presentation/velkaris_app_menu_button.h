#pragma once

// The menu button of the narrow layout's bottom bar: a menu icon of 24 in a
// square of at least 44; it opens the floating app menu above itself.

#include "core/di/provider_container.h"

#include <QToolButton>

namespace velkaris {

class VelkarisAppMenuButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kIconSize = 24;
    static constexpr int kMinSide = 44;

    explicit VelkarisAppMenuButton(ProviderContainer& container, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();
    ProviderContainer& m_container;
};

} // namespace velkaris
