/*
 * Raises the natural width to the dialog's minimum and, for a layout whose height depends on
 * width, computes the height there.
 */
#include "shared/widgets/dialog_size_hint.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace velkaris {

QSize dialogSizeHint(const QWidget* dialog, QSize natural) {
    const int width = std::max(natural.width(), dialog->minimumWidth());
    const QLayout* layout = dialog->layout();
    if (!layout || !layout->hasHeightForWidth()) return {width, natural.height()};
    return {width, layout->totalHeightForWidth(width)};
}

} // namespace velkaris
