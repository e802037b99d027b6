#pragma once

// The letter classes and upper-casing shared by the word cloud's builder and
// matcher. Words are made of A-Z, Ä, Ö, Ü and ß; digits separate nothing in
// the tokenizer but do bound a word when matching.

#include <QString>

namespace velkaris {

class WordCloudText {
public:
    // Each character mapped to its single upper-case character, independent
    // of the locale: "ß" stays "ß" (full upper-casing would make it "SS" and
    // change the length), "é" becomes "É".
    static QString upperCaseEach(const QString& text);
    static bool isWordLetter(QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || u == u'Ä' || u == u'Ö' || u == u'Ü' || u == u'ß';
    }
    static bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
};

} // namespace velkaris
