#pragma once

// The proof block of one entry on the entry screens: the state of its newest
// proof, and why proving is not offered. It reloads when it is given another
// reload key and when proof statuses changed elsewhere (the refresh epoch).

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

class EntryProofPanel : public QFrame {
    Q_OBJECT
public:
    EntryProofPanel(ProviderContainer& container, EntryWithTags entry, int reloadToken, bool privateLocked,
                    QWidget* parent = nullptr);

    // The entry shown; a new entry alone does not reload.
    void setEntry(EntryWithTags entry) { m_entry = std::move(entry); }
    // A different key than before reloads the proof.
    void setReloadToken(int token);

    bool isLoading() const { return m_loading; }
    const std::optional<ProofRecord>& record() const { return m_record; }
    bool isExpanded() const { return m_expanded; }
    // The status card's title and the hint shown when proving is not offered
    // (empty while none is shown).
    QString statusTitle() const;
    QString hintText() const;
    // Loads of the newest proof started so far.
    int loadCount() const { return m_loads; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> load();
    void requestReconciliationReload();
    void epochChanged();
    void redraw();
    std::optional<QString> hint() const;
    bool hintDue() const;

    ProviderContainer& m_container;
    EntryWithTags m_entry;
    int m_reloadToken;
    bool m_privateLocked;

    std::optional<ProofRecord> m_record;
    bool m_loading = true;
    bool m_expanded = false;
    bool m_reloadQueued = false;
    int m_epoch = 0;
    int m_loads = 0;

    QStackedWidget* m_pages;
    QWidget* m_header;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_chevron;
    QWidget* m_details;
    QLabel* m_unavailable;
    QLabel* m_registered;
    QLabel* m_hint;
    QPushButton* m_hintButton;
};

} // namespace velkaris
