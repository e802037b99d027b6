#include "features/sync/presentation/grow_scroll_area_to_content.h"

#include <QLayout>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace velkaris {

void growScrollAreaToContent(QScrollArea* scroll, int width, int reserve, int room) {
    QWidget* content = scroll->widget();
    if (!content)
        return;
    // A row just shown or given new text counts only once the rows are laid
    // out again.
    if (QLayout* rows = content->layout())
        rows->activate();
    // The scroll area never makes its content lower than the content's least
    // size, which for wrapping lines lies above their height at full width.
    const int needed = std::max({content->minimumSizeHint().height(), content->sizeHint().height(),
                                 content->hasHeightForWidth() ? content->heightForWidth(width) : 0});
    const int wanted = needed + reserve;
    const int least = scroll->minimumHeight();
    if (wanted <= least)
        return;
    scroll->setMinimumHeight(std::max(least, std::min(wanted, room)));
}

} // namespace velkaris
