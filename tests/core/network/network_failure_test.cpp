/*
 * Checks how isNetworkFailure sorts thrown errors into failures of the connection and failures of
 * anything else, and how HttpClientException puts its text together. The sorting cases sit in one
 * table walked by a single loop, so a new case is one more row. The errors are built by hand and
 * no socket is opened.
 */
#include "core/network/network_exceptions.h"
#include "core/network/network_failure.h"

#include <gtest/gtest.h>

#include <system_error>

using namespace velkaris;

namespace {

// An exception whose type is none of the network layer's, with a given text.
class WrapperError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct FailureCase {
    const char* name;
    // Held as a std::exception_ptr so that one table can carry unrelated types, down to a thrown
    // int and a null pointer.
    std::exception_ptr error;
    bool network;
};

TEST(NetworkFailureTest, TellsNetworkFailuresFromServiceFailures) {
    const QUrl url(QStringLiteral("https://api.example.test/v1"));
    // The type alone does not decide: an HttpClientException saying "Connection reset by peer"
    // counts, one saying "Unauthorized" does not. Unrelated types count too when their text holds
    // such a phrase, in capitals as well.
    const FailureCase cases[] = {
        {"socket exception, any message", std::make_exception_ptr(SocketException("OS Error: broken pipe")), true},
        {"client exception, host lookup",
         std::make_exception_ptr(HttpClientException("Failed host lookup: 'api.example.test'", url)), true},
        {"client exception, reset",
         std::make_exception_ptr(HttpClientException("Connection reset by peer", url)), true},
        {"client exception, status text", std::make_exception_ptr(HttpClientException("Unauthorized", url)), false},
        {"wrapper quoting a socket error",
         std::make_exception_ptr(WrapperError("SocketException: OS Error: Operation timed out")), true},
        {"plain error with phrase",
         std::make_exception_ptr(std::runtime_error("No address associated with hostname")), true},
        {"abort phrase in upper case",
         std::make_exception_ptr(std::runtime_error("SOFTWARE CAUSED CONNECTION ABORT")), true},
        {"unreachable network", std::make_exception_ptr(std::runtime_error("Network is unreachable")), true},
        {"pin refused", std::make_exception_ptr(TlsHandshakeException("the server certificate matches no pin")),
         false},
        {"address refused", std::make_exception_ptr(TlsPinningException("https_required")), false},
        {"service error", std::make_exception_ptr(std::runtime_error("quota exceeded")), false},
        {"not an exception class", std::make_exception_ptr(42), false},
        {"absent", nullptr, false},
    };
    for (const FailureCase& c : cases) {
        EXPECT_EQ(isNetworkFailure(c.error), c.network) << c.name;
    }
}

TEST(NetworkFailureTest, ClientExceptionTextNamesTheUrl) {
    // The address is added as ", uri=" only when one was given.
    const HttpClientException e("Request failed", QUrl("https://h.test/x"));
    EXPECT_STREQ(e.what(), "ClientException: Request failed, uri=https://h.test/x");
    EXPECT_STREQ(HttpClientException("Closed").what(), "ClientException: Closed");
}

} // namespace
