#include "features/capture/data/private_pin_storage.h"

#include <stdexcept>

namespace velkaris {

// Replaced by the file-based store; until then reading the provider fails
// loudly instead of pretending a PIN store exists.
std::shared_ptr<PrivatePinStorage> PrivatePinStorage::forPlatform(Ref&) {
    throw std::logic_error("no private PIN store is available on this build");
}

} // namespace velkaris
