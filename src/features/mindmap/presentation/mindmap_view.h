#pragma once

// The tag map with its states: a spinner only while the first map is
// computed, the failure's text, the logo over a message when no listed
// entry has a tag, and the canvas. While a newer map is computed the
// previous one stays on screen.

#include "core/di/provider_container.h"

#include <QWidget>

#include <functional>

class QLabel;
class QStackedLayout;

namespace velkaris {

class ProgressRing;
class TagGraphView;

class MindmapView : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, error, empty, map };

    // Either callback may be absent: without both, swiping is off.
    MindmapView(ProviderContainer& container, std::function<void()> onOpenCloud = {},
                std::function<void()> onOpenList = {}, QWidget* parent = nullptr);

    State state() const { return m_state; }
    TagGraphView* canvas() const { return m_canvas; }
    QLabel* messageLabel() const { return m_message; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void retranslate();

    ProviderContainer& m_container;
    std::function<void()> m_onOpenCloud;
    std::function<void()> m_onOpenList;
    QStackedLayout* m_stack;
    ProgressRing* m_spinner;
    QWidget* m_loadingPage;
    QLabel* m_error;
    QWidget* m_emptyPage;
    QLabel* m_message;
    TagGraphView* m_canvas;
    State m_state = State::loading;
    QString m_errorText;
};

} // namespace velkaris
