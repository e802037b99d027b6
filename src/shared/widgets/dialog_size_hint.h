#pragma once

// The preferred size of a dialog whose minimum width is wider than its
// natural width. Qt takes the height from the natural size hint, where
// word-wrapped texts break into more lines than they will at the width the
// dialog really gets, so the surplus ends up spread between the rows.

#include <QSize>

class QWidget;

namespace velkaris {

// `natural` is the dialog's own QDialog::sizeHint().
QSize dialogSizeHint(const QWidget* dialog, QSize natural);

} // namespace velkaris
