#pragma once

// The four views of the home screen in the order of its pages.

#include <QString>

#include <array>

namespace velkaris {

enum class HomeView { board = 0, cloud = 1, mindmap = 2, list = 3 };

class HomeViews {
public:
    static constexpr std::array<HomeView, 4> kAll{HomeView::board, HomeView::cloud, HomeView::mindmap,
                                                  HomeView::list};

    static int pageIndex(HomeView view) { return int(view); }
    static HomeView atPage(int index);
    // The stored name: "board", "cloud", "mindmap" or "list".
    static QString name(HomeView view);
    // Compared exactly: "mindmap" and the older "tags" open the map tab,
    // "list" and "cloud" their views, anything else (nothing stored too) the
    // board.
    static HomeView fromStored(const QString& text);
};

} // namespace velkaris
