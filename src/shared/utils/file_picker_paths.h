#pragma once

// File-system paths from the results of native file dialogs.

#include <QString>
#include <QUrl>

#include <optional>

namespace velkaris {

// The path a save dialog chose: a "file" URI gives its local path with
// escapes decoded; another URI its path when it has one; nothing otherwise.
std::optional<QString> filePickerSavedPath(const std::optional<QUrl>& result);

// The path of a file picked in an open dialog, or nothing when it gave none.
std::optional<QString> platformFilePath(const std::optional<QString>& picked);

} // namespace velkaris
