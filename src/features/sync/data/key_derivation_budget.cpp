#include "features/sync/data/key_derivation_budget.h"

#include <algorithm>

namespace velkaris {

KeyDerivationBudget::KeyDerivationBudget(std::uint64_t budgetKiB) : m_budgetKiB(budgetKiB) {}

bool KeyDerivationBudget::fits(std::uint64_t kib) const {
    return m_inUseKiB == 0 || m_inUseKiB + kib <= m_budgetKiB;
}

void KeyDerivationBudget::take(std::uint64_t kib) {
    m_inUseKiB += kib;
    m_peakKiB = std::max(m_peakKiB, m_inUseKiB);
}

void KeyDerivationBudget::giveBack(std::uint64_t kib) {
    m_inUseKiB -= kib;
    // First come, first served: a large derivation at the head is not
    // overtaken by smaller ones behind it, so it never waits for ever.
    while (!m_waiting.empty() && fits(m_waiting.front().kib)) {
        take(m_waiting.front().kib);
        m_waiting.front().granted.complete();
        m_waiting.pop_front();
    }
}

QCoro::Task<QByteArray> KeyDerivationBudget::derive(TarvoFileCodec::KeyDerivation inner, QString password,
                                                    QByteArray salt, std::uint32_t iterations,
                                                    std::uint32_t memoryKiB) {
    const std::uint64_t kib = memoryKiB;
    if (m_waiting.empty() && fits(kib)) {
        take(kib);
    } else {
        // The memory is taken on this waiter's behalf before it resumes.
        CompletionSignal granted;
        m_waiting.push_back({kib, granted});
        co_await granted;
    }
    // Given back however the derivation ends, also when it fails.
    struct Held {
        KeyDerivationBudget* budget;
        std::uint64_t kib;
        ~Held() { budget->giveBack(kib); }
    } held{this, kib};
    if (!inner)
        inner = [](QString pw, QByteArray s, std::uint32_t it, std::uint32_t kib) {
            return TarvoFileCodec::deriveFileKey(std::move(pw), std::move(s), it, kib);
        };
    QCoro::Task<QByteArray> deriving = inner(std::move(password), std::move(salt), iterations, memoryKiB);
    QByteArray key = co_await std::move(deriving);
    co_return key;
}

} // namespace velkaris
