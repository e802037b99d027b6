#pragma once

// A QR code as its square of modules, made from arbitrary bytes (8-bit mode,
// so letter case and every byte survive), ready to be painted at any size.

#include <QByteArray>
#include <QImage>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace velkaris {

class QrCodeMatrix {
public:
    enum class ErrorCorrection { low, medium, quartile, high };

    // The code of `data`, or nothing when it does not fit into a QR code.
    static std::optional<QrCodeMatrix> encode(const QByteArray& data,
                                              ErrorCorrection level = ErrorCorrection::medium);

    // Modules per side, without the quiet zone.
    int size() const { return m_size; }
    bool isDark(int x, int y) const { return m_modules[std::size_t(y) * std::size_t(m_size) + std::size_t(x)]; }

    // Black modules on white, `modulePixels` per module, with a quiet zone of
    // `quietModules` modules on every side (readers need four).
    QImage toImage(int modulePixels, int quietModules = 4) const;
    // Paints the dark modules into `target` (the modules only, no quiet
    // zone), in `color`.
    void paint(QPainter& painter, const QRectF& target, const QColor& color) const;

private:
    int m_size = 0;
    std::vector<bool> m_modules;
};

} // namespace velkaris
