#pragma once

// The light and the dark theme: one colour scheme each, turned into the
// application palette and a style sheet. The surface colour is also the
// start-up background, so nothing of another colour shows before the first
// frame.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

namespace velkaris {

struct AppColorScheme {
    bool dark = false;
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor tertiary;
    QColor error;
    QColor surface;
    QColor onSurface;
    QColor surfaceContainerHighest;
    QColor outline;
    QColor inversePrimary;
};

class AppTheme {
public:
    static const AppTheme& light();
    static const AppTheme& dark();

    const AppColorScheme& scheme() const { return m_scheme; }
    bool isDark() const { return m_scheme.dark; }
    // Outlined cards: white in the light theme, the highest container in the dark one.
    QColor cardColor() const;
    QPalette palette() const;
    QString styleSheet() const;

    // Makes this theme the application's look.
    void applyTo(QApplication& app) const;

private:
    explicit AppTheme(AppColorScheme scheme) : m_scheme(std::move(scheme)) {}
    AppColorScheme m_scheme;
};

// The two font families that ship with the application. The themes set no
// family; views ask for these where they want them.
class BundledFonts {
public:
    static constexpr const char* kExo = "Exo";
    static constexpr const char* kOxanium = "Oxanium";

    // Registers the packaged font files; nothing is fetched at run time.
    // Returns the number of files registered.
    static int configure();

    struct TextStyle {
        QFont font;
        QColor color;
        qreal lineHeight = 0; // a multiple of the font size; 0 = the font's own
    };
    static TextStyle exo(const QColor& color, QFont::Weight weight, qreal pixelSize, qreal lineHeight = 0,
                         qreal letterSpacing = 0);
    static TextStyle oxanium(const QColor& color, QFont::Weight weight, qreal pixelSize, qreal letterSpacing = 0);
};

} // namespace velkaris
