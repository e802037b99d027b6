#pragma once

// The pause long loops take between chunks so the interface stays responsive.

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace velkaris {

enum class UiYieldPriority { interactive, background };

// Limits of the background pause. Tests shorten them.
struct UiYieldLimits {
    std::chrono::milliseconds editorWait{60000};
    std::chrono::milliseconds editorPoll{100};
    std::chrono::milliseconds settle{48};
    std::chrono::milliseconds idleWait{2000};
};
UiYieldLimits& uiYieldLimits();

// How an idle-priority callback is scheduled; replaceable in tests.
using IdleScheduler = std::function<void(std::function<void()>)>;
void setIdleScheduler(IdleScheduler scheduler);

// `interactive`: lets every queued event and frame run, then returns.
// `background`: waits for open editors (at most `editorWait`), then `settle`,
// then for an idle slot (at most `idleWait`). Never fails on its own limits.
QCoro::Task<> yieldToUi(UiYieldPriority priority);

} // namespace velkaris
