#pragma once

// The text of a PDF, all pages in order, for the capture's PDF summary. Any
// failure (unreadable, encrypted, broken) gives the empty text and a warning
// under "PdfText".

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace velkaris {

class PdfDocumentTextReader {
public:
    // Reads the file on a worker thread; the interface never waits for it.
    static QCoro::Task<QString> extractFromPath(QString path);
    static QString extractFromBytes(const QByteArray& bytes);

    // The text, or why there is none (for callers that log elsewhere).
    struct Extraction {
        QString text;
        QString failure; // empty on success
    };
    static Extraction extract(const QByteArray& bytes);
};

} // namespace velkaris
