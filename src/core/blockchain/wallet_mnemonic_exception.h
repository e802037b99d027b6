#pragma once

#include <stdexcept>

namespace velkaris {

// Words that are not a valid recovery phrase. The text never repeats them.
class WalletMnemonicException : public std::runtime_error {
public:
    WalletMnemonicException() : std::runtime_error("Invalid recovery phrase") {}
};

} // namespace velkaris
