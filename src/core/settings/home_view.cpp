/*
 * Translates home views to and from page positions and stored names, falling back to a valid view
 * for unknown input.
 */
#include "core/settings/home_view.h"

#include <algorithm>

namespace velkaris {

// An index outside the pages goes to the nearest end: -1 gives board, 9 gives list.
HomeView HomeViews::atPage(int index) { return kAll[std::clamp(index, 0, int(kAll.size()) - 1)]; }

QString HomeViews::name(HomeView view) {
    switch (view) {
    case HomeView::board: return QStringLiteral("board");
    case HomeView::cloud: return QStringLiteral("cloud");
    case HomeView::mindmap: return QStringLiteral("mindmap");
    case HomeView::list: return QStringLiteral("list");
    }
    return QStringLiteral("board");
}

HomeView HomeViews::fromStored(const QString& text) {
    // "tags" is only read; name() writes "mindmap" for the same view.
    if (text == QLatin1String("mindmap") || text == QLatin1String("tags")) return HomeView::mindmap;
    if (text == QLatin1String("list")) return HomeView::list;
    if (text == QLatin1String("cloud")) return HomeView::cloud;
    return HomeView::board;
}

} // namespace velkaris
