#include "core/security/argon2id.h"

#include <argon2.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velkaris {

namespace argon2id_detail {

// The derivation reads its memory in an order nobody can predict, so with
// ordinary 4 KiB pages most of its time goes to page faults and address
// translation misses. Memory aligned to 2 MiB and marked for huge pages (where
// the system offers them) gives the same key several times faster. The library
// wipes the memory before handing it back.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

int allocate(std::uint8_t** memory, std::size_t bytes) {
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (!block)
        return ARGON2_MEMORY_ALLOCATION_ERROR;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(block, rounded, MADV_HUGEPAGE);
#endif
    *memory = static_cast<std::uint8_t*>(block);
    return ARGON2_OK;
}

void release(std::uint8_t* memory, std::size_t) {
    std::free(memory);
}

} // namespace argon2id_detail

QByteArray Argon2id::derive(const QByteArray& password, const QByteArray& salt, std::uint32_t memoryKiB,
                            std::uint32_t iterations, int outputBytes) {
    QByteArray key(outputBytes, Qt::Uninitialized);
    // What argon2id_hash_raw does, with memory of our own allocation.
    argon2_context context{};
    context.out = reinterpret_cast<std::uint8_t*>(key.data());
    context.outlen = static_cast<std::uint32_t>(key.size());
    context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(password.constData()));
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.salt = reinterpret_cast<std::uint8_t*>(const_cast<char*>(salt.constData()));
    context.saltlen = static_cast<std::uint32_t>(salt.size());
    context.t_cost = iterations;
    context.m_cost = memoryKiB;
    context.lanes = 1;
    context.threads = 1;
    context.version = ARGON2_VERSION_NUMBER;
    context.allocate_cbk = &argon2id_detail::allocate;
    context.free_cbk = &argon2id_detail::release;
    context.flags = ARGON2_DEFAULT_FLAGS;
    const int rc = argon2_ctx(&context, Argon2_id);
    if (rc != ARGON2_OK)
        throw std::runtime_error(std::string("Argon2id: ") + argon2_error_message(rc));
    return key;
}

} // namespace velkaris
