#pragma once

// The navigator: a stack of pages built from the route table. `go` replaces
// the stack, `push` adds a page, `pushForResult` completes when that page is
// popped with a value. A `RouterView` shows the top page.

#include "core/di/provider_container.h"
#include "core/router/route_table.h"
#include "core/tasks/completion_signal.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>

#include <any>
#include <functional>
#include <memory>
#include <vector>

namespace velkaris {

class RouterView;

class AppRouter : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kInitialLocation = "/";

    AppRouter(ProviderContainer& container, const RouteTable& table = RouteTable::standard(),
              QObject* parent = nullptr);
    ~AppRouter() override;

    // Wraps every page the router builds (the root view adds its hosts).
    using PageWrapper = std::function<QWidget*(QWidget* page)>;
    void setPageWrapper(PageWrapper wrapper) { m_wrapper = std::move(wrapper); }

    // The widget that shows the pages; pages are built only while one is attached.
    void attach(RouterView* view);
    RouterView* view() const { return m_view; }

    void go(const QString& location, std::any extra = {});
    void push(const QString& location, std::any extra = {});
    QCoro::Task<std::any> pushForResult(QString location, std::any extra = {});
    // Removes the top page; its `pushForResult` receives `result`. Does
    // nothing on the last page.
    void pop(std::any result = {});
    bool canPop() const { return m_stack.size() > 1; }

    QString location() const;
    // The match of the top page; empty for a location that matches no route.
    const std::optional<RouteMatch>& currentMatch() const;
    QWidget* currentPage() const;
    int depth() const { return int(m_stack.size()); }

    const RouteTable& table() const { return m_table; }
    ProviderContainer& container() { return m_container; }

Q_SIGNALS:
    void locationChanged(const QString& location);

private:
    struct Entry {
        QString location;
        std::optional<RouteMatch> match;
        std::any extra;
        QPointer<QWidget> page;
        std::shared_ptr<std::any> result;
        CompletionSignal popped;
    };

    Entry makeEntry(const QString& location, std::any extra);
    QWidget* buildPage(const Entry& entry);
    void showTop();
    void discard(Entry& entry);

    ProviderContainer& m_container;
    const RouteTable& m_table;
    QPointer<RouterView> m_view;
    PageWrapper m_wrapper;
    std::vector<Entry> m_stack;
};

class RouterView : public QStackedWidget {
    Q_OBJECT
public:
    explicit RouterView(QWidget* parent = nullptr) : QStackedWidget(parent) {
        setObjectName(QStringLiteral("routerView"));
    }
};

inline const Provider<AppRouter> appRouterProvider{"appRouterProvider", [](Ref& ref) {
                                                       auto router = std::make_shared<AppRouter>(ref.container());
                                                       return router;
                                                   }};

} // namespace velkaris
