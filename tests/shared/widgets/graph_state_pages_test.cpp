/*
 * Checks the text an error page shows for a failure handed over as an exception pointer. The
 * parameterised test covers a standard exception, a thrown string, another type and a null
 * pointer; the last two share one fallback text. The language test then shows that a page already
 * on display rebuilds its message with the failure's own words kept.
 */
#include "shared/widgets/graph_state_pages.h"

#include "support/widget_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include <stdexcept>

using namespace velkaris;

namespace {

struct FailureCase {
    const char* name;
    std::exception_ptr failure;
    QString shown;
};

std::vector<FailureCase> failureCases() {
    return {
        {"StandardException", std::make_exception_ptr(std::runtime_error("disk gone")), "Error: disk gone"},
        {"ThrownText", std::make_exception_ptr(QStringLiteral("locked")), "Error: locked"},
        // Neither has a text of its own: the page reads as it always did.
        {"OtherType", std::make_exception_ptr(42), "Error: unknown"},
        {"NoFailure", std::exception_ptr(), "Error: unknown"},
    };
}

class GraphStatePagesFailure : public testing::TestWithParam<FailureCase> {};

} // namespace

TEST_P(GraphStatePagesFailure, ShowsTheFailuresText) {
    GraphStatePages pages(QStringLiteral("map"));
    pages.showError(GetParam().failure);
    EXPECT_EQ(pages.state(), GraphStatePages::State::error);
    // The label is found by object name, made of the name given to the constructor and the suffix
    // Error.
    EXPECT_EQ(pages.findChild<QLabel*>(QStringLiteral("mapError"))->text(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Failures, GraphStatePagesFailure, testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GraphStatePages, TheShownFailureFollowsTheLanguage) {
    GraphStatePages pages(QStringLiteral("map"));
    pages.showError(std::make_exception_ptr(std::runtime_error("disk gone")));
    {
        // The scope matters: when it ends the German texts go away, and the second language change
        // must bring the English message back without another showError().
        test::GermanTexts german;
        ASSERT_TRUE(german.loaded());
        // The application posts the language change to its windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        EXPECT_EQ(pages.errorLabel()->text(), QStringLiteral("Fehler: disk gone"));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(pages.errorLabel()->text(), QStringLiteral("Error: disk gone"));
}
