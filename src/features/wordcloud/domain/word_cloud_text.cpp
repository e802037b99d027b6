#include "features/wordcloud/domain/word_cloud_text.h"

namespace velkaris {

QString WordCloudText::upperCaseEach(const QString& text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            const char32_t up = QChar::toUpper(QChar::surrogateToUcs4(c, text.at(i + 1)));
            out.append(QChar::highSurrogate(up));
            out.append(QChar::lowSurrogate(up));
            ++i;
            continue;
        }
        // ASCII first: most text is, and it needs no table look-up.
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(u >= u'a' && u <= u'z' ? QChar(char16_t(u - 32)) : c);
            continue;
        }
        const char32_t up = QChar::toUpper(char32_t(u));
        // A BMP character never maps outside the BMP in the simple mapping.
        out.append(up <= 0xFFFF ? QChar(char16_t(up)) : c);
    }
    return out;
}

} // namespace velkaris
