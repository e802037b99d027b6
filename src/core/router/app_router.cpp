/*
 * Keeps a stack of locations and shows the page of the top one. go replaces the stack, push adds
 * to it and pop removes its top; each then calls showTop, which builds a page only when it is
 * first shown in a view. Entries that leave the stack pass through discard, whose signal wakes a
 * waiting pushForResult.
 */
#include "core/router/app_router.h"

#include "core/router/placeholder_page.h"
#include "core/router/screen_registry.h"
#include "core/security/developer_mode_gate.h"

namespace velkaris {

AppRouter::AppRouter(ProviderContainer& container, const RouteTable& table, QObject* parent)
    : QObject(parent), m_container(container), m_table(table) {
    // The stack starts with one entry because location(), currentMatch() and currentPage() read
    // back() without a check.
    m_stack.push_back(makeEntry(QString::fromLatin1(kInitialLocation), {}));
}

AppRouter::~AppRouter() {
    for (auto& entry : m_stack) discard(entry);
}

AppRouter::Entry AppRouter::makeEntry(const QString& location, std::any extra) {
    Entry entry;
    entry.location = location;
    // Matching needs `extra`, so it is moved into the entry only afterwards. Without a match the
    // requested location stays, for the not-found page.
    entry.match = m_table.match(location, extra);
    if (entry.match) entry.location = entry.match->location;
    entry.extra = std::move(extra);
    entry.result = std::make_shared<std::any>();
    return entry;
}

// A missing factory and one that returns null both lead to a placeholder. The developer gate goes
// around either result, and the wrapper goes outermost.
QWidget* AppRouter::buildPage(const Entry& entry) {
    QWidget* page = nullptr;
    if (!entry.match) {
        page = new PlaceholderPage(PlaceholderPage::Kind::notFound, QString(), entry.location);
    } else {
        const ScreenFactory* factory = ScreenRegistry::instance().factory(entry.match->name);
        page = factory ? (*factory)(*entry.match, m_container) : nullptr;
        if (!page) page = new PlaceholderPage(PlaceholderPage::Kind::notAvailable, entry.match->name, entry.location);
        if (entry.match->developerGated) page = new DeveloperModeGate(page, m_container, *this);
    }
    return m_wrapper ? m_wrapper(page) : page;
}

void AppRouter::attach(RouterView* view) {
    m_view = view;
    showTop();
}

void AppRouter::discard(Entry& entry) {
    if (entry.page) {
        if (m_view) m_view->removeWidget(entry.page);
        entry.page->hide();
        // Deletion waits for the event loop, since the navigation may have been started by a
        // signal from this very page.
        entry.page->deleteLater();
        entry.page = nullptr;
    }
    entry.popped.complete();
}

void AppRouter::showTop() {
    if (!m_view || m_stack.empty()) return;
    Entry& top = m_stack.back();
    if (!top.page) {
        top.page = buildPage(top);
        m_view->addWidget(top.page);
    }
    m_view->setCurrentWidget(top.page);
}

void AppRouter::go(const QString& location, std::any extra) {
    auto old = std::move(m_stack);
    m_stack.clear();
    m_stack.push_back(makeEntry(location, std::move(extra)));
    showTop();
    // Old pages go only after the new one is current. Callers waiting on these entries resume with
    // an empty result.
    for (auto& entry : old) discard(entry);
    Q_EMIT locationChanged(m_stack.back().location);
}

void AppRouter::push(const QString& location, std::any extra) {
    m_stack.push_back(makeEntry(location, std::move(extra)));
    showTop();
    Q_EMIT locationChanged(m_stack.back().location);
}

QCoro::Task<std::any> AppRouter::pushForResult(QString location, std::any extra) {
    push(location, std::move(extra));
    // Keep the pieces by value: the entry leaves the stack before we resume.
    const CompletionSignal popped = m_stack.back().popped;
    const std::shared_ptr<std::any> result = m_stack.back().result;
    co_await popped;
    co_return *result;
}

// The result is stored before discard completes the signal, because the resumed pushForResult
// reads it at once.
void AppRouter::pop(std::any result) {
    if (!canPop()) return;
    Entry top = std::move(m_stack.back());
    m_stack.pop_back();
    *top.result = std::move(result);
    showTop();
    discard(top);
    Q_EMIT locationChanged(m_stack.back().location);
}

QString AppRouter::location() const { return m_stack.back().location; }

const std::optional<RouteMatch>& AppRouter::currentMatch() const { return m_stack.back().match; }

// Null until the top entry has been shown in an attached view.
QWidget* AppRouter::currentPage() const { return m_stack.back().page; }

} // namespace velkaris
