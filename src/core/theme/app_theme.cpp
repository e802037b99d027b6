/*
 * Holds two fixed colour schemes, turns either into the application's look, and registers and
 * describes the bundled fonts. The palette and the style sheet are both derived from the same
 * scheme, so a colour changed in light() or dark() reaches both through applyTo(). The fonts are
 * independent of the schemes: configure() has to run before text is drawn with exo() or oxanium(),
 * or Qt substitutes another family unless the system has one of that name.
 */
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>

namespace velkaris {

namespace {

QColor rgb(const char* hex) { return QColor(QString::fromLatin1(hex)); }

// Alpha is dropped here; a translucent colour has to go through cssAlpha().
QString css(const QColor& c) { return c.name(QColor::HexRgb); }

// Alpha is written as a fraction: the light primary #B07D12 at 0.35 becomes "rgba(176, 125, 18,
// 0.35)".
QString cssAlpha(const QColor& c, double alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

} // namespace

const AppTheme& AppTheme::light() {
    // The values fill AppColorScheme by position, in the order its fields are declared. Everything
    // after the flag is a QColor, so swapping two fields in the struct would still compile and
    // silently swap their colours in both themes.
    static const AppTheme theme(AppColorScheme{false, rgb("#B07D12"), rgb("#FFFFFF"), rgb("#FBE9C2"),
                                               rgb("#3D2A00"), rgb("#0E5A66"), rgb("#0A3D46"), rgb("#B3261E"),
                                               rgb("#FCFAF5"), rgb("#1B1A17"), rgb("#EFEADF"), rgb("#8C877C"),
                                               rgb("#F2C45A")});
    return theme;
}

const AppTheme& AppTheme::dark() {
    // The last value, inversePrimary, equals the light theme's primary, #B07D12; nothing links the
    // two, so a change there does not arrive here.
    static const AppTheme theme(AppColorScheme{true, rgb("#E3A52E"), rgb("#231A05"), rgb("#5A4410"),
                                               rgb("#FBE3B0"), rgb("#1E97AD"), rgb("#3FB0C4"), rgb("#F2B8B5"),
                                               rgb("#0C0D0F"), rgb("#EDE8DD"), rgb("#17191D"), rgb("#6F6A5F"),
                                               rgb("#B07D12")});
    return theme;
}

// Both the palette's Base and the sheet's @card come from here, so item views and framed cards
// keep the same background.
QColor AppTheme::cardColor() const { return m_scheme.dark ? m_scheme.surfaceContainerHighest : QColor(Qt::white); }

QPalette AppTheme::palette() const {
    const AppColorScheme& s = m_scheme;
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, s.surface);
        p.setColor(group, QPalette::WindowText, s.onSurface);
        p.setColor(group, QPalette::Base, cardColor());
        p.setColor(group, QPalette::AlternateBase, s.surfaceContainerHighest);
        p.setColor(group, QPalette::Text, s.onSurface);
        p.setColor(group, QPalette::Button, s.surfaceContainerHighest);
        p.setColor(group, QPalette::ButtonText, s.onSurface);
        p.setColor(group, QPalette::BrightText, s.error);
        p.setColor(group, QPalette::Highlight, s.primary);
        p.setColor(group, QPalette::HighlightedText, s.onPrimary);
        p.setColor(group, QPalette::Link, s.secondary);
        p.setColor(group, QPalette::LinkVisited, s.tertiary);
        p.setColor(group, QPalette::PlaceholderText, s.outline);
        // Tooltips take the text and surface colours swapped, matching the QToolTip rule of the
        // style sheet.
        p.setColor(group, QPalette::ToolTipBase, s.onSurface);
        p.setColor(group, QPalette::ToolTipText, s.surface);
        p.setColor(group, QPalette::Mid, s.outline);
        p.setColor(group, QPalette::Dark, s.outline);
        p.setColor(group, QPalette::Light, s.surfaceContainerHighest);
        p.setColor(group, QPalette::Midlight, s.surfaceContainerHighest);
        // Black at 90 of 255, about 35 percent opaque, in both themes.
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 90));
    }
    // These must follow the loop, which gives the Disabled group the same text colours as the
    // others and would overwrite the outline tone if it ran later.
    p.setColor(QPalette::Disabled, QPalette::WindowText, s.outline);
    p.setColor(QPalette::Disabled, QPalette::Text, s.outline);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, s.outline);
    return p;
}

QString AppTheme::styleSheet() const {
    const AppColorScheme& s = m_scheme;
    // The words starting with "@" are placeholders of this function, not style sheet syntax. Each
    // one used here needs an entry in `roles` below; without it the word stays in the sheet, where
    // Qt cannot read it as a colour or a file name.
    QString sheet = QStringLiteral(R"(
QMainWindow, QStackedWidget#routerView, QWidget#velkarisRoot { background: @surface; }
QLabel { color: @onSurface; }
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QComboBox {
    background: @container; color: @onSurface; border: 2px solid transparent;
    border-bottom: 1px solid @outline; border-radius: 6px; padding: 6px 8px;
    selection-background-color: @primary; selection-color: @onPrimary;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QComboBox:focus {
    border: 2px solid @primary;
}
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 20px; border: none; }
QComboBox::down-arrow { image: url(:/assets/theme/@arrow); width: 12px; height: 12px; }
/* A radius larger than half the height is dropped altogether; the minimum
   content height keeps the pill shape (20 + 2 x 8 padding = 2 x 18). */
QPushButton {
    background: @primary; color: @onPrimary; border: none; border-radius: 18px; padding: 8px 18px;
    min-height: 20px;
}
QPushButton:hover { background: @primaryHover; }
QPushButton:disabled { background: @container; color: @outline; }
QPushButton[flat="true"], QToolButton { background: transparent; color: @primary; border: none; }
QPushButton[flat="true"]:disabled, QToolButton:disabled, QComboBox:disabled { color: @outline; }
QFrame[card="true"] { background: @card; border: 1px solid @outline; border-radius: 12px; }
/* The platform style frames a check box a shade darker than the window,
   which all but vanishes on the dark surface: the box takes the outline
   colour here, and a checked box the primary colour with its own mark. */
QCheckBox::indicator { width: 12px; height: 12px; border: 2px solid @outline; border-radius: 4px; background: @card; }
QCheckBox::indicator:checked { background: @primary; border-color: @primary; image: url(:/assets/theme/@check); }
QCheckBox::indicator:checked:disabled { background: @outline; border-color: @outline; }
QToolTip { background: @onSurface; color: @surface; border: none; padding: 4px 8px; }
QFrame#topNoticeBanner {
    background: @primaryContainer; border: 1px solid @primaryBorder; border-radius: 12px;
}
QFrame#topNoticeBanner QLabel { color: @onPrimaryContainer; background: transparent; }
QFrame#topNoticeBanner QToolButton { color: @onPrimaryContainer; padding: 2px 6px; }
QFrame#topNoticeBanner QToolButton#topNoticeAction { font-weight: bold; }
)");
    // The order matters, because replacement goes by plain text and "@primary" is also the start
    // of longer names. Were it replaced first, "@primaryHover" would turn into "#B07D12Hover" in
    // the light theme. A longer name therefore stands before its own prefix, as
    // "@onPrimaryContainer" does before "@onPrimary". The hover tone moves away from the primary
    // by lightness: brighter in the dark theme, darker in the light one.
    const std::pair<const char*, QString> roles[] = {
        {"@primaryContainer", css(s.primaryContainer)},
        {"@onPrimaryContainer", css(s.onPrimaryContainer)},
        {"@primaryBorder", cssAlpha(s.primary, 0.35)},
        {"@primaryHover", css(s.dark ? s.primary.lighter(110) : s.primary.darker(110))},
        {"@primary", css(s.primary)},
        {"@onPrimary", css(s.onPrimary)},
        {"@onSurface", css(s.onSurface)},
        {"@surface", css(s.surface)},
        {"@container", css(s.surfaceContainerHighest)},
        {"@outline", css(s.outline)},
        {"@card", css(cardColor())},
        // Drawn in the secondary-text tone of each look.
        {"@arrow", QString::fromLatin1(s.dark ? "combo_arrow_dark.svg" : "combo_arrow_light.svg")},
        // In the on-primary colour of each look.
        {"@check", QString::fromLatin1(s.dark ? "check_mark_dark.svg" : "check_mark_light.svg")},
    };
    for (const auto& [role, value] : roles) sheet.replace(QString::fromLatin1(role), value);
    return sheet;
}

void AppTheme::applyTo(QApplication& app) const {
    app.setPalette(palette());
    app.setStyleSheet(styleSheet());
}

int BundledFonts::configure() {
    int added = 0;
    QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.woff"), QStringLiteral("*.woff2")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // A file Qt cannot load gives -1; it is left out of the count and the loop goes on, so a
        // result lower than the number of packaged files is the only sign of it.
        if (QFontDatabase::addApplicationFont(it.next()) >= 0) ++added;
    }
    return added;
}

BundledFonts::TextStyle BundledFonts::exo(const QColor& color, QFont::Weight weight, qreal pixelSize,
                                          qreal lineHeight, qreal letterSpacing) {
    QFont font(QString::fromLatin1(kExo));
    font.setWeight(weight);
    // QFont takes whole pixels, so a fractional size is rounded: 13.4 gives 13 and 13.5 gives 14.
    font.setPixelSize(qRound(pixelSize));
    if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    // QFont has no line height of its own; the factor travels beside it, and the view that lays
    // out the text has to apply it.
    return {font, color, lineHeight};
}

BundledFonts::TextStyle BundledFonts::oxanium(const QColor& color, QFont::Weight weight, qreal pixelSize,
                                              qreal letterSpacing) {
    QFont font(QString::fromLatin1(kOxanium));
    font.setWeight(weight);
    font.setPixelSize(qRound(pixelSize));
    if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    // The line height is fixed at one font size here, unlike exo(), where the caller chooses it.
    return {font, color, 1.0};
}

} // namespace velkaris
