#pragma once

// The amber notice that a proof on the test network is not durable: shown by
// the chain picker while Sepolia is chosen and by the proof panel for a proof
// that lives on Sepolia.

#include <QFrame>

class QLabel;

namespace velkaris {

class ProofTestnetInfoBanner : public QFrame {
    Q_OBJECT
public:
    explicit ProofTestnetInfoBanner(QWidget* parent = nullptr);

    static QString warningText();
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* m_icon;
    QLabel* m_text;
};

} // namespace velkaris
