#pragma once

// Tells an unreachable network from a failure of the service itself, so that a
// sync over a remote service can wait for the connection instead of reporting
// an error.

#include <QString>

#include <exception>

namespace velkaris {

// True when the error means the network was unreachable. An absent error
// (nullptr) is not a network failure. Never throws.
bool isNetworkFailure(std::exception_ptr error) noexcept;
bool isNetworkFailure(const std::exception& error) noexcept;

// The phrase test on an error's text form.
bool hasNetworkFailurePhrase(const QString& text) noexcept;

} // namespace velkaris
