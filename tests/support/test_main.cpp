// Test main for suites that need Qt. GoogleTest's test listing runs without the
// test environment, so the application object is built only for real runs.

#include "core/l10n/app_translations.h"
#include "core/security/crypto_library.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // As the application does at start.
    velkaris::CryptoLibrary::initialize();
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        const QByteArray runtime = QDir::tempPath().toUtf8() + "/velkaris-test-runtime";
        QDir().mkpath(QString::fromUtf8(runtime));
        QFile::setPermissions(QString::fromUtf8(runtime), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner);
        setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    }
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("VelkarisTest"));
    QApplication::setApplicationName(QStringLiteral("VelkarisTest"));
    // As at the application's start: English with its singular forms.
    velkaris::AppTranslations::apply(QStringLiteral("en"));
    return RUN_ALL_TESTS();
}
