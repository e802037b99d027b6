#pragma once

// A labelled, dense drop-down that chooses a PeriodicInterval. Its items are
// listed in the enumeration's order; when disabled it shows the value but
// cannot be opened. A mouse wheel over the closed drop-down scrolls the page
// it sits on instead of turning its value.

#include "core/settings/periodic_interval.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QLabel;

namespace velkaris {

class PeriodicIntervalDropdown : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString label;
        PeriodicInterval value = PeriodicInterval::none;
        std::function<void(PeriodicInterval)> onChanged;
        // For none, hours1, days1, months1, in this order.
        std::array<QString, 4> itemLabels;
        bool enabled = true;
    };

    explicit PeriodicIntervalDropdown(Config config, QWidget* parent = nullptr);

    PeriodicInterval value() const { return m_value; }
    // Shows another value without calling the callback.
    void setValue(PeriodicInterval value);
    QComboBox* comboBox() const { return m_combo; }
    QLabel* label() const { return m_label; }

    static constexpr std::array<PeriodicInterval, 4> kOrder{PeriodicInterval::none, PeriodicInterval::hours1,
                                                           PeriodicInterval::days1, PeriodicInterval::months1};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QComboBox* m_combo = nullptr;
    PeriodicInterval m_value;
    std::function<void(PeriodicInterval)> m_onChanged;
};

} // namespace velkaris
