// Every birthday suite runs in Berlin time: local dates decide which day a
// birthday falls on, and a zone with daylight saving shows where a date is
// wrongly taken from a UTC instant.

#include <gtest/gtest.h>

#include <QtGlobal>

#include <ctime>

namespace {

class BerlinTimeZone : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
};

const ::testing::Environment* const kBerlinTimeZone = ::testing::AddGlobalTestEnvironment(new BerlinTimeZone);

} // namespace
