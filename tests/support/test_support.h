#pragma once

// Helpers shared by the test suites.

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

namespace velkaris::test {

// Runs `task` on the event loop until it completes and returns its result;
// rethrows its failure. (QCoro::waitFor hangs when the task throws.)
template <class T>
T syncWait(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    QEventLoop loop;
    std::exception_ptr error;
    std::optional<T> result;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto started = runner();
    if (!done) {
        QTimer::singleShot(limit, &loop, [&loop] { loop.exit(1); });
        loop.exec();
    }
    if (!done) throw std::runtime_error("syncWait: the task did not finish in time");
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void syncWait(QCoro::Task<> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    syncWait<bool>(wrapped(std::move(task)), limit);
}

// Runs the event loop for `ms` milliseconds.
void pumpEvents(int ms);

// A fresh folder removed after the test.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Collects error-level console output instead of printing it, while alive.
class CapturedConsole {
public:
    CapturedConsole();
    ~CapturedConsole();
    static QStringList& lines();
};

} // namespace velkaris::test
