#pragma once

// The map tab's interest graph with its states: a spinner until the entries
// first arrive, the failure's text, the logo over a message when no listed
// entry has a tag, and the canvas. While the entries reload, the last graph
// stays on screen.

#include "core/di/provider_container.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;

namespace velkaris {

class InterestGraphCanvas;
struct InterestGraphData;

class InterestGraphView : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, error, empty, graph };

    // Either callback may be absent: without both, swiping is off.
    InterestGraphView(ProviderContainer& container, std::function<void()> onOpenCloud = {},
                      std::function<void()> onOpenList = {}, QWidget* parent = nullptr);

    State state() const { return m_state; }
    InterestGraphCanvas* canvas() const { return m_canvas; }
    QLabel* messageLabel() const { return m_message; }
    QLabel* errorLabel() const { return m_error; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void retranslate();

    ProviderContainer& m_container;
    std::function<void()> m_onOpenCloud;
    std::function<void()> m_onOpenList;
    QStackedLayout* m_stack;
    QWidget* m_loadingPage;
    QWidget* m_errorPage;
    QLabel* m_error;
    QWidget* m_emptyPage;
    QLabel* m_message;
    InterestGraphCanvas* m_canvas;
    State m_state = State::loading;
    QString m_errorText;
    // The graph is built again when the entries or the lock state change,
    // or when the day has turned since it was built.
    std::shared_ptr<const InterestGraphData> m_graph;
    bool m_graphStale = true;
    QDate m_builtOn;
};

} // namespace velkaris
