#pragma once

// "Create a proof?": what a proof publishes (only a fingerprint) and the
// chain choice. Every choice goes to `onChainChanged` at once, whether or not
// the user then confirms. Accepted means "Create proof"; Cancel, Escape and
// closing the window mean no.

#include "core/blockchain/proof_chain_id.h"
#include "shared/widgets/confirm_action_dialog.h"

#include <functional>

namespace velkaris {

class ProofChainPicker;

class ProveConfirmDialog : public ConfirmActionDialog {
    Q_OBJECT
public:
    ProveConfirmDialog(ProofChainId initialChain, std::function<void(ProofChainId)> onChainChanged,
                       QWidget* parent);

    ProofChainId selected() const { return m_selected; }
    ProofChainPicker* picker() const { return m_picker; }

private:
    void select(ProofChainId chain);

    ProofChainId m_selected;
    std::function<void(ProofChainId)> m_onChainChanged;
    ProofChainPicker* m_picker;
};

} // namespace velkaris
