#pragma once

// One memory budget for Argon2id derivations that run side by side. Each
// derivation holds the memory its file's header names for as long as it
// runs; one that would take the total above the budget waits, in the order
// of asking, until enough has been given back. A single derivation larger
// than the whole budget runs alone. Used on the interface thread only.

#include "core/tasks/completion_signal.h"
#include "core/backup/tarvo_file_codec.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <deque>

namespace velkaris {

class KeyDerivationBudget {
public:
    explicit KeyDerivationBudget(std::uint64_t budgetKiB);

    // `inner` (the plain derivation when empty) run within the budget.
    QCoro::Task<QByteArray> derive(TarvoFileCodec::KeyDerivation inner, QString password, QByteArray salt,
                                   std::uint32_t iterations, std::uint32_t memoryKiB);

    std::uint64_t budgetKiB() const { return m_budgetKiB; }
    std::uint64_t inUseKiB() const { return m_inUseKiB; }
    // The most memory held at once since the budget was made.
    std::uint64_t peakKiB() const { return m_peakKiB; }

private:
    struct Waiter {
        std::uint64_t kib;
        CompletionSignal granted;
    };
    bool fits(std::uint64_t kib) const;
    void take(std::uint64_t kib);
    void giveBack(std::uint64_t kib);

    std::uint64_t m_budgetKiB;
    std::uint64_t m_inUseKiB = 0;
    std::uint64_t m_peakKiB = 0;
    std::deque<Waiter> m_waiting; // oldest first
};

} // namespace velkaris
