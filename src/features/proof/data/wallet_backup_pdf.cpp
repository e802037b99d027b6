#include "features/proof/data/wallet_backup_pdf.h"

#include "core/blockchain/wallet_keys.h"
#include "shared/utils/qr_code_matrix.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>

#include <stdexcept>

namespace velkaris {

namespace wallet_backup_pdf_detail {

// The writer works in points: 72 dots per inch, and every size below is in
// points. Layout is done without hinting so that widths measured here are
// the widths the PDF shows.
constexpr int kPointsPerInch = 72;
const QColor kWarningBackground(0xFF, 0xEB, 0xEE);
const QColor kWarningBorder(0xC6, 0x28, 0x28);
const QColor kWarningText(0xB7, 0x1C, 0x1C);
const QColor kFootnoteText(0x61, 0x61, 0x61);

// A face with German letters and the dash of the warning; the monospace face
// keeps the key and the address readable digit by digit.
QFont pdfFont(double size, bool bold = false, bool mono = false) {
    QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    f.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: a phrase copied out of the PDF must come back letter for
    // letter ("office" must not turn into "o\uFB03ce").
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// Writes blocks from top to bottom, starting a new page when the next block
// does not fit on the current one.
class PageFlow {
public:
    PageFlow(QPdfWriter& writer, QPainter& painter) : m_writer(writer), m_painter(painter) {
        const QRectF page = writer.pageLayout().paintRect(QPageLayout::Point);
        m_width = page.width();
        m_bottom = page.height();
    }

    double width() const { return m_width; }

    void gap(double points) { m_y += points; }

    // Lines of `text` broken to `width`, as a layout ready to draw.
    static std::unique_ptr<QTextLayout> lay(const QString& text, const QFont& font, double width,
                                            Qt::Alignment align, double& height) {
        auto layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option(align);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        height = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout->endLayout();
        return layout;
    }

    void text(const QString& text, const QFont& font, const QColor& color = Qt::black,
              Qt::Alignment align = Qt::AlignLeft) {
        double height = 0;
        auto layout = lay(text, font, m_width, align, height);
        // A block taller than a page is drawn line by line across pages.
        for (int i = 0; i < layout->lineCount(); ++i) {
            QTextLine line = layout->lineAt(i);
            ensureRoom(line.height());
            m_painter.setPen(color);
            line.draw(&m_painter, QPointF(0, m_y - line.y()));
            m_y += line.height();
        }
    }

    void warningBox(const QString& text, const QFont& font) {
        constexpr double kInner = 12;
        constexpr double kBorder = 1.5;
        double height = 0;
        auto layout = lay(text, font, m_width - 2 * kInner, Qt::AlignLeft, height);
        const double boxHeight = height + 2 * kInner;
        ensureRoom(boxHeight);
        const QRectF box(kBorder / 2, m_y + kBorder / 2, m_width - kBorder, boxHeight - kBorder);
        m_painter.setPen(QPen(kWarningBorder, kBorder));
        m_painter.setBrush(kWarningBackground);
        m_painter.drawRect(box);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.setPen(kWarningText);
        layout->draw(&m_painter, QPointF(kInner, m_y + kInner));
        m_y += boxHeight;
    }

    void qrCode(const QrCodeMatrix& code) {
        ensureRoom(WalletBackupPdf::kQrSide);
        const QRectF target((m_width - WalletBackupPdf::kQrSide) / 2, m_y, WalletBackupPdf::kQrSide,
                            WalletBackupPdf::kQrSide);
        code.paint(m_painter, target, Qt::black);
        m_y += WalletBackupPdf::kQrSide;
    }

private:
    void ensureRoom(double height) {
        if (m_y > 0 && m_y + height > m_bottom) {
            m_writer.newPage();
            m_y = 0;
        }
    }

    QPdfWriter& m_writer;
    QPainter& m_painter;
    double m_width = 0;
    double m_bottom = 0;
    double m_y = 0;
};

} // namespace wallet_backup_pdf_detail

QString WalletBackupPdf::qrPayload(const std::optional<QString>& phrase, const QString& privateKeyHex) {
    if (phrase && !phrase->trimmed().isEmpty()) {
        static const QRegularExpression kSpace(QStringLiteral("\\s+"));
        return mnemonicToBackupPayload(phrase->trimmed().split(kSpace, Qt::SkipEmptyParts));
    }
    return QString::fromLatin1(kKeyPayloadPrefix) + QStringLiteral("0x") + privateKeyHex;
}

QByteArray WalletBackupPdf::build(const WalletBackupTexts& texts, const QString& addressFull,
                                  const QString& privateKeyHex, const std::optional<QString>& phrase) {
    using namespace wallet_backup_pdf_detail;
    const bool hasPhrase = phrase && !phrase->trimmed().isEmpty();
    // A generous error correction: the code is printed and may be photographed
    // years later from a worn sheet.
    const std::optional<QrCodeMatrix> code =
        QrCodeMatrix::encode(qrPayload(phrase, privateKeyHex).toUtf8(), QrCodeMatrix::ErrorCorrection::quartile);
    if (!code) throw std::runtime_error("Could not create the QR code");

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(texts.title);
        writer.setCreator(QStringLiteral("Velkaris"));
        writer.setResolution(kPointsPerInch);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point);
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        PageFlow flow(writer, painter);

        flow.text(texts.title, pdfFont(20, true));
        flow.gap(16);
        flow.warningBox(texts.warning, pdfFont(11));
        flow.gap(20);
        flow.text(texts.addressLabel, pdfFont(11, true));
        flow.gap(4);
        flow.text(addressFull, pdfFont(10, false, true));
        if (hasPhrase) {
            flow.gap(16);
            flow.text(texts.phraseLabel, pdfFont(11, true));
            flow.gap(4);
            flow.text(phrase->trimmed(), pdfFont(11));
        }
        flow.gap(16);
        flow.text(texts.privateKeyLabel, pdfFont(11, true));
        flow.gap(4);
        flow.text(QStringLiteral("0x") + privateKeyHex, pdfFont(9, false, true));
        if (!hasPhrase) {
            flow.gap(8);
            flow.text(texts.noteWithoutPhrase, pdfFont(8));
        }
        flow.gap(20);
        flow.qrCode(*code);
        flow.gap(8);
        flow.text(texts.qrCaption, pdfFont(9), Qt::black, Qt::AlignHCenter);
        flow.gap(24);
        flow.text(texts.footnote, pdfFont(8), kFootnoteText);
    }
    return bytes;
}

} // namespace velkaris
