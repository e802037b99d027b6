#pragma once

// The word cloud page of the home screen: the cloud of the filtered
// entries, a spinner while they load, the failure's text when they cannot.
// Pulling the page down refreshes the home data.

#include "core/di/provider_container.h"
#include "core/di/provider_watch.h"

#include <QWidget>

class QScrollArea;

namespace velkaris {

class GraphStatePages;
class PullToRefresh;
class RebuildWhenShown;
class WordCloudCanvas;

class WordCloudView : public QWidget {
    Q_OBJECT
public:
    // Space between the page's edges and the cloud.
    static constexpr int kPadding = 28;

    enum class State { loading, error, data };

    WordCloudView(ProviderContainer& container, bool isActive, QWidget* parent = nullptr);
    // Whether the word cloud is the home screen's current page.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    State state() const { return m_state; }
    QString errorText() const;
    WordCloudCanvas* canvas() const { return m_canvas; }
    PullToRefresh* pull() const { return m_pull; }

private:
    void rebuild();

    ProviderContainer& m_container;
    bool m_active;
    State m_state = State::loading;
    GraphStatePages* m_pages = nullptr;
    PullToRefresh* m_pull = nullptr;
    QScrollArea* m_scroll = nullptr;
    WordCloudCanvas* m_canvas = nullptr;
    QObject* m_watches = nullptr;
    RebuildWhenShown* m_whenShown = nullptr;
};

} // namespace velkaris
