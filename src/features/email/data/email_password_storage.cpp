/*
 * Joins the watched key store and the application support directory into one file-backed password
 * store and hands it out behind the abstract interface that callers use.
 */
#include "features/email/data/email_password_storage.h"

#include "core/files/app_directories.h"
#include "features/email/data/desktop_file_email_password_storage.h"
#include "platform/key_store.h"

namespace velkaris {

std::shared_ptr<EmailPasswordStorage> EmailPasswordStorage::forPlatform(Ref& ref) {
    return std::make_shared<DesktopFileEmailPasswordStorage>(ref.watch(keyStoreProvider),
                                                             ref.watch(appDirectoriesProvider)->applicationSupport());
}

} // namespace velkaris
