#pragma once

// The proof block of one entry on the entry screens: the state of its newest
// proof in an expandable card, the proof network, a testnet notice for
// Sepolia proofs, and the proof actions (create or update the proof, the
// certificate PDF, and in developer mode the proof JSON). It reloads when it
// is given another entry or reload key, and when proof statuses changed
// elsewhere (the refresh epoch).

#include "core/di/provider_container.h"
#include "core/entry/entry_with_tags.h"
#include "core/entry/proof_record.h"

#include <QCoroTask>
#include <QFrame>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace velkaris {

class ProgressRing;
class ProofTestnetInfoBanner;
class ProvableProofBadge;

class EntryProofPanel : public QFrame {
    Q_OBJECT
public:
    EntryProofPanel(ProviderContainer& container, EntryWithTags entry, int reloadToken, bool privateLocked,
                    QWidget* parent = nullptr);

    // The entry shown; another entry than before reloads the proof.
    void setEntry(EntryWithTags entry);
    // A different key than before reloads the proof.
    void setReloadToken(int token);

    bool isLoading() const { return m_loading; }
    bool isProving() const { return m_proving; }
    const std::optional<ProofRecord>& record() const { return m_record; }
    bool isExpanded() const { return m_expanded; }
    // The status card's title and the hint shown when proving is not offered
    // (empty while none is shown).
    QString statusTitle() const;
    QString hintText() const;
    // Loads of the newest proof started so far.
    int loadCount() const { return m_loads; }

    ProvableProofBadge* badge() const { return m_badge; }
    QLabel* networkLine() const { return m_network; }
    ProofTestnetInfoBanner* testnetBanner() const { return m_testnet; }
    QPushButton* proveButton() const { return m_prove; }
    QPushButton* hintButton() const { return m_hintButton; }
    QPushButton* copyHashesButton() const { return m_copyHashes; }
    QPushButton* copyWithTextButton() const { return m_copyWithText; }
    QPushButton* certificateButton() const { return m_certificate; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> load();
    void requestReconciliationReload();
    void epochChanged();
    void redraw();
    std::optional<QString> hint() const;
    bool hintDue() const;
    QCoro::Task<> prove();
    void exportJson(bool includeContent);
    QCoro::Task<> exportCertificate();
    bool exportable() const;

    ProviderContainer& m_container;
    EntryWithTags m_entry;
    int m_reloadToken;
    bool m_privateLocked;

    std::optional<ProofRecord> m_record;
    bool m_loading = true;
    bool m_proving = false;
    bool m_exportingCertificate = false;
    bool m_expanded = false;
    bool m_reloadQueued = false;
    int m_epoch = 0;
    int m_loads = 0;

    QStackedWidget* m_pages;
    QWidget* m_verifiedRow;
    QWidget* m_verifiedTag;
    QLabel* m_network;
    ProofTestnetInfoBanner* m_testnet;
    ProvableProofBadge* m_badge;
    QLabel* m_registered;
    QLabel* m_chainProofId;
    QLabel* m_hint;
    QPushButton* m_prove;
    QPushButton* m_hintButton;
    QPushButton* m_copyHashes;
    QPushButton* m_copyWithText;
    QPushButton* m_certificate;
    ProgressRing* m_certificateRing;
};

} // namespace velkaris
