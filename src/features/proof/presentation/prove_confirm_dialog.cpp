// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "prove_confirm_dialog.h"

#include "proof_chain_picker.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace velkaris {

ProveConfirmDialog::ProveConfirmDialog(ProofChainId initialChain, std::function<void(ProofChainId)> onChainChanged,
                                       QWidget* parent)
    : ConfirmActionDialog(
          tr("Create a proof?"),
          tr("A fingerprint (hash) of this entry will be stored on the blockchain. This proves the entry existed "
             "with this exact content at a specific time. Your text, title, and tags stay on this device and are "
             "never published."),
          tr("Cancel"), tr("Create proof"), false, parent),
      m_selected(initialChain), m_onChainChanged(std::move(onChainChanged)) {
    setObjectName(QStringLiteral("proveConfirmDialog"));
    m_picker = new ProofChainPicker(m_selected, [this](ProofChainId chain) { select(chain); }, this);
    body()->addSpacing(6);
    body()->addWidget(m_picker);
    setMaximumWidth(560);
}

void ProveConfirmDialog::select(ProofChainId chain) {
    m_selected = chain;
    m_picker->setSelected(chain);
    // The testnet notice comes and goes: the dialog follows its height.
    QPointer<ProveConfirmDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->adjustSize();
    });
    if (m_onChainChanged) m_onChainChanged(chain);
}

} // namespace velkaris
