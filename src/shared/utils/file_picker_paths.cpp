/*
 * Turns what a native file dialog returned into a usable path, with an empty optional standing for
 * a cancelled or unusable choice. Callers therefore need to test only the optional and don't meet
 * an empty path.
 */
#include "shared/utils/file_picker_paths.h"

namespace velkaris {

std::optional<QString> filePickerSavedPath(const std::optional<QUrl>& result) {
    if (!result || result->isEmpty()) return std::nullopt;
    // URI schemes are case-insensitive, so "FILE:" takes this branch too.
    if (result->scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) == 0) {
        const QString path = result->toLocalFile();
        if (path.isEmpty()) return std::nullopt;
        return path;
    }
    // Full decoding turns "%20" back into a blank.
    const QString path = result->path(QUrl::FullyDecoded);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> platformFilePath(const std::optional<QString>& picked) {
    if (!picked || picked->isEmpty()) return std::nullopt;
    return picked;
}

} // namespace velkaris
