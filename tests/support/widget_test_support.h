#pragma once

// Helpers for the shared-widget tests: pixel sampling with a tolerance, the
// kit's German catalogue, and the modal dialog a task has just opened.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTranslator>
#include <QWidget>

#include <memory>

namespace velkaris::test {

inline bool colorsClose(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// `over` drawn with its alpha on the opaque `under`.
inline QColor composite(const QColor& over, const QColor& under) {
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

// Installs the German texts of the kit while alive.
class GermanTexts {
public:
    GermanTexts() {
        m_ok = m_translator.load(QStringLiteral(":/i18n/kit_de.qm"));
        if (m_ok) QCoreApplication::installTranslator(&m_translator);
    }
    ~GermanTexts() { QCoreApplication::removeTranslator(&m_translator); }
    bool loaded() const { return m_ok; }

private:
    QTranslator m_translator;
    bool m_ok = false;
};

template <class T>
T* findModal() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

} // namespace velkaris::test
