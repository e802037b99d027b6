#pragma once

// The pieces the reading pages (about, help, privacy) are made of: headings
// in a semi-bold title style, body paragraphs in a large body style with
// generous line height, lists with small accent-coloured dots, and the
// centred logo.

#include <QStringList>

class QLabel;
class QWidget;

namespace velkaris {

class ReadingPageBlocks {
public:
    static constexpr int kBodyPixelSize = 16;
    static constexpr int kLineHeightPercent = 150;

    static QLabel* heading(const QString& text, QWidget* context, bool accent = false);
    // A lead sentence in the heading style, wrapped.
    static QLabel* lead(const QString& text, QWidget* context);
    static QLabel* paragraph(const QString& text, QWidget* context, bool secondary = false);
    // A small bold heading in the accent colour (the privacy page's sections).
    static QLabel* smallHeading(const QString& text, QWidget* context);
    // Each item is one bullet.
    static QWidget* bullets(const QStringList& items, QWidget* context);
    static QWidget* centredLogo(int size);
};

} // namespace velkaris
