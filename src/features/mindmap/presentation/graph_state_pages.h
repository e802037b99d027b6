#pragma once

// What the map tab's graphs (the tag map, the topic graph and the interest
// graph) show in turn: a spinner while the first graph is computed, the
// failure's text, the app logo over a message when there is nothing to
// show, and the graph's canvas. The concrete view decides which page shows
// and gives the texts in the current language; this holds the pages and
// turns the graph's three view-state providers into the canvas's inputs.

#include "core/di/notifier.h"
#include "core/di/provider_container.h"
#include "features/mindmap/domain/graph_transform_controller.h"
#include "graph_canvas.h"

#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;

namespace velkaris {

class GraphStatePages : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, error, empty, graph };

    State state() const { return m_state; }
    QLabel* messageLabel() const { return m_message; }
    QLabel* errorLabel() const { return m_error; }

    // What a graph keeps while the application runs: the highlighted node,
    // whether the user moved the view since the last fit, and the pan and
    // zoom.
    struct ViewStateProviders {
        const Provider<ValueNotifier<std::optional<QString>>>& highlight;
        const Provider<ValueNotifier<bool>>& userAdjusted;
        const Provider<GraphTransformController>& transform;
    };

protected:
    // `name` starts the object names of the labels ("<name>Error",
    // "<name>EmptyMessage").
    GraphStatePages(ProviderContainer& container, const QString& name, std::function<void()> onOpenCloud,
                    std::function<void()> onOpenList, QWidget* parent);

    // The concrete view's canvas, shown on the graph page.
    void setCanvas(GraphCanvas* canvas);
    void showLoading();
    void showError(std::exception_ptr error);
    void showEmpty();
    // Shows the canvas and returns its inputs now.
    GraphCanvasInputs showGraph(const ViewStateProviders& providers);

    // The empty page's message and the failure's text with its "Error: "
    // before it, in the current language.
    virtual QString emptyText() const = 0;
    virtual QString errorText(const QString& failure) const = 0;
    // Sets the texts again (the concrete view calls it once it is built).
    void retranslate();
    void changeEvent(QEvent* event) override;

    ProviderContainer& m_container;

private:
    std::function<void()> m_onOpenCloud;
    std::function<void()> m_onOpenList;
    QStackedLayout* m_stack;
    QWidget* m_loadingPage;
    QWidget* m_errorPage;
    QLabel* m_error;
    QWidget* m_emptyPage;
    QLabel* m_message;
    GraphCanvas* m_canvas = nullptr;
    State m_state = State::loading;
    QString m_failure;
};

} // namespace velkaris
