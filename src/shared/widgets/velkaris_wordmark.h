#pragma once

// The product name as a wordmark in the packaged "Oxanium" family: "Velk" thin
// and wide, "aris" heavy and tighter; gold in the dark look, deep amber in the
// light one.

#include <QWidget>

namespace velkaris {

class VelkarisWordmark : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kName = "Velkaris";
    explicit VelkarisWordmark(double size, QWidget* parent = nullptr);

    QColor color() const;
    QFont headFont() const; // the first four letters
    QFont tailFont() const; // the last four letters
    static QColor colorFor(bool dark);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double m_size;
};

} // namespace velkaris
