/*
 * Binds the verification library at run time and wraps its C calls for Qt types. Loading fills a
 * table of function pointers that the wrappers then call, copying texts and bodies to the C heap
 * for the length of one call. A context from createRpcCtx is stepped with rpcExecuteJsonStatus,
 * requests are answered through reqSetResponse or reqSetError, and freeRpcCtx ends it. The
 * wrappers pass context and request pointers on unchecked, so callers must keep them valid.
 */
#include "core/blockchain/lumivex_native.h"

#include "core/blockchain/native_library_error.h"
#include "platform/lumivex_library_path.h"

#include <cstdlib>
#include <cstring>

namespace velkaris {

namespace {

// Fn is deduced from the slot, so the cast takes whatever signature Exports declares. Nothing
// compares that with the library: a declaration there must match the C function exactly, or the
// call itself goes wrong.
template <class Fn>
void resolve(QLibrary& library, const char* name, Fn& slot) {
    QFunctionPointer symbol = library.resolve(name);
    if (symbol == nullptr) {
        throw NativeLibraryError(QStringLiteral("%1 lacks the export %2").arg(library.fileName(), QLatin1String(name)));
    }
    slot = reinterpret_cast<Fn>(symbol);
}

// A NUL-terminated UTF-8 copy on the C heap; the caller frees it.
class CText {
public:
    // The size is counted in UTF-8 bytes, not in QString characters: "é" is one character but two
    // bytes, so three bytes are allocated and the terminator goes to index 2. An empty text
    // becomes a single NUL byte, not a null pointer.
    explicit CText(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        m_data = static_cast<char*>(std::malloc(static_cast<size_t>(utf8.size()) + 1));
        if (m_data == nullptr) throw std::bad_alloc();
        std::memcpy(m_data, utf8.constData(), static_cast<size_t>(utf8.size()));
        m_data[utf8.size()] = '\0';
    }
    ~CText() { std::free(m_data); }
    // Two copies would free the same block, so copying is ruled out.
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;
    const char* get() const { return m_data; }

private:
    char* m_data = nullptr;
};

} // namespace

// Either returns a binding with its exports resolved or throws. The shared_ptr owns the object
// from the first line, so a throw at any later step releases it; plain new is used because
// make_shared cannot reach the private constructor.
std::shared_ptr<LumivexNative> LumivexNative::load(const QString& libraryPath) {
    std::shared_ptr<LumivexNative> native(new LumivexNative());
    native->m_path = libraryPath;
    native->m_library = std::make_unique<QLibrary>(libraryPath);
    if (!native->m_library->load()) {
        throw NativeLibraryError(QStringLiteral("cannot open the verification library: ") +
                                 native->m_library->errorString());
    }
    native->m_cLibrary = std::make_unique<QLibrary>(lumivexCLibraryPath());
    if (!native->m_cLibrary->load()) {
        throw NativeLibraryError(QStringLiteral("cannot open the C library: ") + native->m_cLibrary->errorString());
    }
    QLibrary& l = *native->m_library;
    Exports& e = native->m_exports;
    resolve(l, "lvx_create_prover_ctx", e.createProverCtx);
    resolve(l, "lvx_prover_execute_json_status", e.proverExecuteJsonStatus);
    resolve(l, "lvx_prover_get_proof", e.proverGetProof);
    resolve(l, "lvx_free_prover_ctx", e.freeProverCtx);
    resolve(l, "lvx_req_set_response", e.reqSetResponse);
    resolve(l, "lvx_req_set_error", e.reqSetError);
    resolve(l, "lvx_verify_create_ctx", e.verifyCreateCtx);
    resolve(l, "lvx_verify_execute_json_status", e.verifyExecuteJsonStatus);
    resolve(l, "lvx_verify_free_ctx", e.verifyFreeCtx);
    resolve(l, "lvx_get_method_support", e.getMethodSupport);
    resolve(*native->m_cLibrary, "free", e.free);
    resolve(l, "lvx_set_storage_config", e.setStorageConfig);
    // Resolved only to make sure the library is complete.
    std::uint32_t (*bufferAppend)(void*, BytesT) = nullptr;
    resolve(l, "buffer_append", bufferAppend);
    resolve(l, "lvx_create_rpc_ctx", e.createRpcCtx);
    resolve(l, "lvx_rpc_execute_json_status", e.rpcExecuteJsonStatus);
    resolve(l, "lvx_free_rpc_ctx", e.freeRpcCtx);
    resolve(l, "lvx_set_checkpoint", e.setCheckpoint);
    resolve(l, "lvx_reset_caches", e.resetCaches);
    resolve(l, "lvx_rpc_set_witness_keys", e.rpcSetWitnessKeys);
    resolve(l, "lvx_rpc_set_proxy_urls", e.rpcSetProxyUrls);
    resolve(l, "lvx_rpc_set_min_latest_block_ts", e.rpcSetMinLatestBlockTs);
    resolve(l, "lvx_verify_set_min_latest_block_ts", e.verifySetMinLatestBlockTs);
    return native;
}

// Both copies are freed when this returns, so the library may read the texts only during the call.
// A null result is passed on for the caller to check.
void* LumivexNative::createRpcCtx(const QString& method, const QString& paramsJson, std::uint64_t chainId,
                                  std::uint32_t flags, std::uint32_t reserved, std::int32_t proverMode) const {
    const CText m(method);
    const CText p(paramsJson);
    return m_exports.createRpcCtx(m.get(), p.get(), chainId, flags, reserved, proverMode);
}

void LumivexNative::rpcSetWitnessKeys(void* ctx, const QString& keys) const {
    const CText k(keys);
    m_exports.rpcSetWitnessKeys(ctx, k.get());
}

void LumivexNative::rpcSetMinLatestBlockTs(void* ctx, std::uint64_t unixSeconds) const {
    m_exports.rpcSetMinLatestBlockTs(ctx, unixSeconds);
}

// A null status becomes a null QString. Otherwise the text is copied into the QString before the
// library's block is freed, so the result does not depend on that block.
QString LumivexNative::rpcExecuteJsonStatus(void* ctx) const {
    char* status = m_exports.rpcExecuteJsonStatus(ctx);
    if (status == nullptr) return QString();
    const QString text = QString::fromUtf8(status);
    // The process's own free, the one the library's malloc pairs with: a
    // "free" looked up in a separately opened C library bypasses any
    // allocator the process put in front of it and corrupts its heap.
    std::free(status);
    return text;
}

void LumivexNative::freeRpcCtx(void* ctx) const { m_exports.freeRpcCtx(ctx); }

// The length field has 32 bits, so a body must stay below 4 GiB.
void LumivexNative::reqSetResponse(void* request, const QByteArray& body, std::uint16_t serverIndex) const {
    const auto n = static_cast<std::uint32_t>(body.size());
    std::uint8_t* data = nullptr;
    // An empty body goes in as length 0 with a null pointer, which avoids malloc(0), whose result
    // varies between platforms.
    if (n != 0) {
        data = static_cast<std::uint8_t*>(std::malloc(n));
        if (data == nullptr) throw std::bad_alloc();
        std::memcpy(data, body.constData(), n);
    }
    auto* bytes = static_cast<BytesT*>(std::calloc(1, sizeof(BytesT)));
    if (bytes == nullptr) {
        // No object owns the body copy yet, so it has to be freed by hand before the throw.
        std::free(data);
        throw std::bad_alloc();
    }
    bytes->length = n;
    bytes->data = data;
    // The struct goes by value, but its data pointer still refers to the buffer freed just below,
    // so the library must not use that pointer after the call.
    m_exports.reqSetResponse(request, *bytes, serverIndex);
    std::free(data);
    std::free(bytes);
}

void LumivexNative::reqSetError(void* request, const QString& message) const {
    const CText m(message);
    m_exports.reqSetError(request, m.get(), 0);
}

// Returns the library's raw code; methodTypeFromValue turns it into a MethodType.
std::int32_t LumivexNative::getMethodSupport(std::uint64_t chainId, const QString& method) const {
    const CText m(method);
    return m_exports.getMethodSupport(chainId, m.get(), nullptr, 0);
}

} // namespace velkaris
