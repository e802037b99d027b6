#pragma once

// Pictures behind mind board cards, downloaded once and kept on disk in the
// folder "mindboard_images" of the application cache directory, named by the
// SHA-256 of their address. All requests for one address share one lookup; a
// lookup that found no file is forgotten so the next request tries again.

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace velkaris {

class MindboardImageCache {
public:
    static constexpr const char* kFolderName = "mindboard_images";
    static constexpr std::chrono::milliseconds kDownloadLimit{10000};
    // A card background is decoded at 720 pixels; no picture worth that needs
    // more than this, and a larger body is not stored at all.
    static constexpr qint64 kMaxImageBytes = 20 * 1024 * 1024;
    static constexpr const char* kUserAgent = "Velkaris/1.0 (mindboard image)";
    static constexpr const char* kAccept = "image/*,*/*;q=0.8";

    // The cached file's path, or none when the picture cannot be had.
    static QCoro::Task<std::optional<QString>> fileFor(QString url);

    // 64 lower-case hexadecimal digits of SHA-256 over the trimmed address.
    static QString urlHash(const QString& url);
    // ".jpg", ".png", ".webp", ".gif" or ".bin" from the path's ending, else
    // from the content type.
    static QString extensionFor(const QUrl& url, const QByteArray& contentType);

    // The application cache directory the folder lives in (the platform's
    // own unless set); setting it also forgets every lookup, as a new start of
    // the application would.
    static void setCacheDirectory(const QString& directory);
    // How many downloads were started in this process (diagnostics, tests).
    static int downloadsStarted();
};

} // namespace velkaris
