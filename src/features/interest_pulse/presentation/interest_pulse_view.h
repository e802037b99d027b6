#pragma once

// The map tab's interest pulse: a heat map of when each tag was used, with
// four window chips below it. A spinner shows until the entries first
// arrive; a failure shows its text (and no chips); without tagged entries
// in the window the logo stands over a message and the chips stay, so
// another window can be chosen. Reloads keep the last chart.

#include "core/di/provider_container.h"
#include "features/interest_pulse/domain/interest_pulse_data.h"

#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace velkaris {

class GraphStatePages;
class InterestPulseChart;
class InterestPulseChip;
class RebuildWhenShown;

class InterestPulseView : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, error, empty, chart };
    static constexpr int kTopInset = 52;
    static constexpr int kNarrowBottomBar = 64;

    InterestPulseView(ProviderContainer& container, std::function<void()> onOpenCloud = {},
                      std::function<void()> onOpenList = {}, QWidget* parent = nullptr);

    State state() const { return m_state; }
    const InterestPulseData& data() const { return m_data; }
    InterestPulseChart* chart() const { return m_chart; }
    QLabel* messageLabel() const;
    QLabel* errorLabel() const;
    QWidget* selector() const { return m_selector; }
    InterestPulseChip* chip(InterestPulseWindow window) const;

    static QString windowLabel(InterestPulseWindow window);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void retranslate();
    void placeSelector();
    void showSelector(bool shown);

    ProviderContainer& m_container;
    QVBoxLayout* m_layout;
    GraphStatePages* m_pages;
    InterestPulseChart* m_chart;
    QWidget* m_selector;
    QList<InterestPulseChip*> m_chips;
    State m_state = State::loading;
    InterestPulseData m_data;
    RebuildWhenShown* m_whenShown = nullptr;
};

} // namespace velkaris
