#pragma once

// One plain HTTP GET whose body is wanted whole but only up to a size: a
// picture for display, never a download of arbitrary length. The answer is
// dropped (none) on any failure, a status outside 200-399, an empty body, a
// body over the cap, or when the time limit for the whole exchange runs out.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace velkaris {

struct CappedHttpBody {
    QByteArray body;
    // The response's "Content-Type" header, empty when it has none.
    QByteArray contentType;
};

class CappedHttpDownload {
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    // Tells from the answer's "Content-Type" (empty when it has none) whether
    // the body is wanted at all; a refused answer is dropped before its body
    // is read.
    using TypeFilter = std::function<bool(const QByteArray& contentType)>;

    // `timeLimit` of zero: only the access manager's own rules apply.
    static QCoro::Task<std::optional<CappedHttpBody>> get(QNetworkAccessManager* network, QUrl url,
                                                          Headers headers, qint64 maxBytes,
                                                          std::chrono::milliseconds timeLimit,
                                                          TypeFilter wanted = {});
};

} // namespace velkaris
