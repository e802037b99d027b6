#pragma once

// The chain choice of the prove confirmation: Gnosis Chain or Sepolia, each
// with a short description, and the testnet warning while Sepolia is chosen.
// Gnosis can only be chosen when its profile names a registry. It holds no
// choice of its own: taps go to `onChanged`, the owner sets `selected`.

#include "core/blockchain/proof_chain_id.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace velkaris {

class ProofTestnetInfoBanner;

class ProofChainPicker : public QWidget {
    Q_OBJECT
public:
    ProofChainPicker(ProofChainId selected, std::function<void(ProofChainId)> onChanged, QWidget* parent = nullptr);

    void setSelected(ProofChainId chain);
    ProofChainId selected() const { return m_selected; }

    // The option widgets (Gnosis first), for tests and the dialog's focus.
    QWidget* option(ProofChainId chain) const;
    bool isOptionEnabled(ProofChainId chain) const;
    bool showsTestnetWarning() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void tapped(ProofChainId chain);

    ProofChainId m_selected;
    std::function<void(ProofChainId)> m_onChanged;
    QLabel* m_heading;
    QWidget* m_gnosis;
    QWidget* m_sepolia;
    ProofTestnetInfoBanner* m_warning;
};

} // namespace velkaris
