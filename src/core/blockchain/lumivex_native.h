#pragma once

// The binding of the verification library: opened by path, every export
// resolved once at construction. Texts go in as C-heap copies freed right
// after each call; status texts come back owned by the caller and are freed
// with the C library's free; answer bodies go in as C-heap buffers freed after
// the call. Contexts and request addresses are opaque 64-bit values.

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace velkaris {

// A byte buffer exchanged by value: the platform's C layout, 16 bytes.
struct BytesT {
    std::uint32_t length;
    std::uint8_t* data;
};
static_assert(sizeof(BytesT) == 16 && offsetof(BytesT, data) == 8);

class LumivexNative {
public:
    // Opens the library at `libraryPath` and the C library and resolves all
    // exports. Throws NativeLibraryError when a file or an export is missing.
    static std::shared_ptr<LumivexNative> load(const QString& libraryPath);

    // Null when the library refuses the call.
    void* createRpcCtx(const QString& method, const QString& paramsJson, std::uint64_t chainId, std::uint32_t flags,
                       std::uint32_t reserved, std::int32_t proverMode) const;
    void rpcSetWitnessKeys(void* ctx, const QString& keys) const;
    void rpcSetMinLatestBlockTs(void* ctx, std::uint64_t unixSeconds) const;
    // One status step: the status text, decoded and already released.
    QString rpcExecuteJsonStatus(void* ctx) const;
    void freeRpcCtx(void* ctx) const;
    void reqSetResponse(void* request, const QByteArray& body, std::uint16_t serverIndex) const;
    void reqSetError(void* request, const QString& message) const;
    std::int32_t getMethodSupport(std::uint64_t chainId, const QString& method) const;

    const QString& libraryPath() const { return m_path; }

    // The resolved exports; each is set exactly once, during construction.
    struct Exports {
        void* (*createProverCtx)(const char*, const char*, std::uint64_t, std::uint32_t) = nullptr;
        char* (*proverExecuteJsonStatus)(void*) = nullptr;
        BytesT (*proverGetProof)(void*) = nullptr;
        void (*freeProverCtx)(void*) = nullptr;
        void (*reqSetResponse)(void*, BytesT, std::uint16_t) = nullptr;
        void (*reqSetError)(void*, const char*, std::uint16_t) = nullptr;
        void* (*verifyCreateCtx)(BytesT, const char*, const char*, std::uint64_t, const char*, std::uint32_t) = nullptr;
        char* (*verifyExecuteJsonStatus)(void*) = nullptr;
        void (*verifyFreeCtx)(void*) = nullptr;
        std::int32_t (*getMethodSupport)(std::uint64_t, const char*, const char*, std::uint32_t) = nullptr;
        void (*free)(void*) = nullptr;
        void (*setStorageConfig)(void*) = nullptr;
        void* (*createRpcCtx)(const char*, const char*, std::uint64_t, std::uint32_t, std::uint32_t,
                              std::int32_t) = nullptr;
        char* (*rpcExecuteJsonStatus)(void*) = nullptr;
        void (*freeRpcCtx)(void*) = nullptr;
        void (*setCheckpoint)(std::uint64_t, const char*) = nullptr;
        void (*resetCaches)() = nullptr;
        void (*rpcSetWitnessKeys)(void*, const char*) = nullptr;
        void (*rpcSetProxyUrls)(void*, const char*, const char*) = nullptr;
        void (*rpcSetMinLatestBlockTs)(void*, std::uint64_t) = nullptr;
        void (*verifySetMinLatestBlockTs)(void*, std::uint64_t) = nullptr;
    };
    const Exports& exports() const { return m_exports; }

private:
    LumivexNative() = default;

    QString m_path;
    // Never unloaded: a context or request address may outlive the client
    // that made it, and the library keeps no state worth reclaiming.
    std::unique_ptr<QLibrary> m_library;
    std::unique_ptr<QLibrary> m_cLibrary;
    Exports m_exports;
};

} // namespace velkaris
