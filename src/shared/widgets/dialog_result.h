#pragma once

// Awaiting a dialog that was opened with `open()`: completes with its result
// code when it finishes, and with QDialog::Rejected when it is destroyed
// without finishing (for example together with its parent window).

#include <QCoroTask>

class QDialog;

namespace velkaris {

QCoro::Task<int> awaitDialogResult(QDialog* dialog);

} // namespace velkaris
