/*
 * Supplies the file-based PIN store on every platform, built from the watched key store and the
 * application support path of the watched directories.
 */
#include "core/private_session/private_pin_storage.h"

#include "core/files/app_directories.h"
#include "core/private_session/desktop_file_private_pin_storage.h"
#include "platform/key_store.h"

namespace velkaris {

std::shared_ptr<PrivatePinStorage> PrivatePinStorage::forPlatform(Ref& ref) {
    return std::make_shared<DesktopFilePrivatePinStorage>(
        ref.watch(keyStoreProvider), ref.watch(appDirectoriesProvider)->applicationSupport());
}

} // namespace velkaris
