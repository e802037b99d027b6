#include "features/wordcloud/domain/word_cloud_text.h"

namespace velkaris {

QString WordCloudText::upperCaseEach(const QString& text) {
    // One unit in, one unit out: the result has the text's length and is
    // written in place.
    const qsizetype n = text.size();
    QString out(n, Qt::Uninitialized);
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = in[i];
        // ASCII first: most text is, and it needs no table look-up.
        if (u < 0x80) {
            dst[i] = (u >= u'a' && u <= u'z') ? char16_t(u - 32) : u;
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t up = QChar::toUpper(QChar::surrogateToUcs4(u, in[i + 1]));
            dst[i] = QChar::highSurrogate(up);
            dst[i + 1] = QChar::lowSurrogate(up);
            ++i;
            continue;
        }
        const char32_t up = QChar::toUpper(char32_t(u));
        // A BMP character never maps outside the BMP in the simple mapping.
        dst[i] = up <= 0xFFFF ? char16_t(up) : u;
    }
    return out;
}

} // namespace velkaris
