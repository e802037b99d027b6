#pragma once

// The C interface of the verification library. The application opens the
// library by path and resolves these names one by one; nothing links against
// it. Every char* argument is NUL-terminated UTF-8 that the caller owns: the
// library copies what it keeps. Every char* it returns is allocated with
// malloc and released by the caller with the C library's free.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LVX_EXPORT __attribute__((visibility("default")))

// A byte buffer passed by value: `length` bytes at `data` (null when 0).
typedef struct {
    uint32_t length;
    uint8_t* data;
} bytes_t;

// A growable byte buffer: `data` holds the bytes, `allocated` the capacity.
typedef struct {
    bytes_t data;
    uint32_t allocated;
} buffer_t;

// Storage callbacks for cached chain data (not used by this library).
typedef struct {
    bool (*get)(char* key, buffer_t* buffer);
    void (*set)(char* key, bytes_t value);
    void (*del)(char* key);
    uint32_t max_sync_states;
} storage_plugin_t;

// Verified JSON-RPC calls. The flag 128 asks for zero-knowledge proofs.
LVX_EXPORT void* lvx_create_rpc_ctx(const char* method, const char* params_json, uint64_t chain_id, uint32_t flags,
                                    uint32_t reserved, int32_t prover_mode);
LVX_EXPORT void lvx_rpc_set_witness_keys(void* ctx, const char* keys);
LVX_EXPORT void lvx_rpc_set_proxy_urls(void* ctx, const char* eth_rpc, const char* beacon_api);
LVX_EXPORT void lvx_rpc_set_min_latest_block_ts(void* ctx, uint64_t unix_seconds);
LVX_EXPORT char* lvx_rpc_execute_json_status(void* ctx);
LVX_EXPORT void lvx_free_rpc_ctx(void* ctx);

// Answers to the data requests a pending status names.
LVX_EXPORT void lvx_req_set_response(void* req, bytes_t response, uint16_t node_index);
LVX_EXPORT void lvx_req_set_error(void* req, const char* message, uint16_t node_index);

// How a method is supported on a chain: 0 undefined, 1 proofable,
// 2 unproofable, 3 not supported, 4 answered locally.
LVX_EXPORT int32_t lvx_get_method_support(uint64_t chain_id, const char* method, const char* params_json,
                                          uint32_t reserved);

// Proof creation and proof verification (not offered by this library: the
// contexts are never created).
LVX_EXPORT void* lvx_create_prover_ctx(const char* method, const char* params_json, uint64_t chain_id,
                                       uint32_t flags);
LVX_EXPORT char* lvx_prover_execute_json_status(void* ctx);
LVX_EXPORT bytes_t lvx_prover_get_proof(void* ctx);
LVX_EXPORT void lvx_free_prover_ctx(void* ctx);
LVX_EXPORT void* lvx_verify_create_ctx(bytes_t proof, const char* method, const char* params_json, uint64_t chain_id,
                                       const char* trusted_checkpoint, uint32_t flags);
LVX_EXPORT char* lvx_verify_execute_json_status(void* ctx);
LVX_EXPORT void lvx_verify_free_ctx(void* ctx);
LVX_EXPORT void lvx_verify_set_min_latest_block_ts(void* ctx, uint64_t unix_seconds);

// Library-wide settings.
LVX_EXPORT void lvx_set_storage_config(storage_plugin_t* plugin);
LVX_EXPORT void lvx_set_checkpoint(uint64_t chain_id, const char* checkpoint);
LVX_EXPORT void lvx_reset_caches(void);
LVX_EXPORT uint32_t buffer_append(buffer_t* buffer, bytes_t data);

#ifdef __cplusplus
}
#endif
