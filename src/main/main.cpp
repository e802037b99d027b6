// The host: creates the application object and hands over to the library.

#include "app/velkaris_application.h"
#include "core/security/crypto_library.h"

#include <QApplication>

int main(int argc, char** argv) {
    velkaris::CryptoLibrary::initialize();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velkaris"));
    QApplication::setApplicationName(QStringLiteral("Velkaris"));
    QApplication::setApplicationVersion(QStringLiteral(VELKARIS_VERSION));
    return velkaris::runApplication();
}
