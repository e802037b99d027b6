#pragma once

// The three dialogs before erasing all data: a warning, the choice of what
// else to remove, and the typed phrase. Ends with the chosen options, or with
// none when the user backs out at any step or the calling screen went away.

#include "features/settings/domain/erase_all_data_options.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <optional>

class QWidget;

namespace velkaris {

class EraseAllDataFlow {
    Q_DECLARE_TR_FUNCTIONS(velkaris::EraseAllDataFlow)
public:
    static QCoro::Task<std::optional<EraseAllDataOptions>> run(QWidget* context);
};

inline QCoro::Task<std::optional<EraseAllDataOptions>> showEraseAllDataFlow(QWidget* context) {
    return EraseAllDataFlow::run(context);
}

} // namespace velkaris
