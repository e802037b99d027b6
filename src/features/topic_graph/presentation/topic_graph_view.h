#pragma once

// The map tab's topic graph with its states: a spinner until the first
// graph since the view appeared is ready, the failure's text, the logo over
// a message when there is no topic to show, and the canvas. While the graph
// is recomputed, the last picture (or message) stays on screen.

#include "core/di/provider_container.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;

namespace velkaris {

class TopicGraphCanvas;
struct TopicGraphData;

class TopicGraphView : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, error, empty, graph };

    TopicGraphView(ProviderContainer& container, std::function<void()> onOpenCloud = {},
                   std::function<void()> onOpenList = {}, QWidget* parent = nullptr);
    ~TopicGraphView() override;

    State state() const { return m_state; }
    TopicGraphCanvas* canvas() const { return m_canvas; }
    QLabel* messageLabel() const { return m_message; }
    QLabel* errorLabel() const { return m_error; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void retranslate();

    ProviderContainer& m_container;
    std::weak_ptr<void> m_containerAlive;
    std::function<void()> m_onOpenCloud;
    std::function<void()> m_onOpenList;
    QStackedLayout* m_stack;
    QWidget* m_loadingPage;
    QWidget* m_errorPage;
    QLabel* m_error;
    QWidget* m_emptyPage;
    QLabel* m_message;
    TopicGraphCanvas* m_canvas;
    State m_state = State::loading;
    QString m_errorText;
    // A value carried over from an earlier view is not shown: the first
    // picture of a view is a fresh computation.
    bool m_seenFresh = false;
    std::shared_ptr<const TopicGraphData> m_graph;
};

} // namespace velkaris
