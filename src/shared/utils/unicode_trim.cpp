/*
 * Strips white space by moving two indexes inwards over a view, so nothing is copied until a
 * QString is needed.
 */
#include "shared/utils/unicode_trim.h"

namespace velkaris {

QStringView UnicodeTrim::trimmedView(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text[begin].unicode()))
        ++begin;
    // For text that is all white space, begin has already reached end, and the result is empty.
    while (end > begin && isWhiteSpace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

QString UnicodeTrim::trimmed(const QString& text) {
    const QStringView view = trimmedView(text);
    if (view.size() == text.size())
        return text;
    return view.toString();
}

QStringView UnicodeTrim::trimmedStart(QStringView text) {
    qsizetype begin = 0;
    while (begin < text.size() && isWhiteSpace(text[begin].unicode()))
        ++begin;
    return text.sliced(begin);
}

} // namespace velkaris
