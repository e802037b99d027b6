#include "app/velkaris_application.h"

#include "core/debug/velkaris_log.h"
#include "core/di/provider_container.h"
#include "core/files/app_directories.h"
#include "core/settings/preference_store.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace velkaris {

int runApplication() {
    ProviderContainer container;
    const AppDirectories dirs = AppDirectories::standard();
    container.overrideWithValue(sharedPreferencesProvider, PreferenceStore::open(dirs.preferencesFile()));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velkaris"));
    window.resize(1200, 820);
    window.setMinimumSize(900, 620);
    auto* placeholder = new QLabel(QStringLiteral("Velkaris"), &window);
    placeholder->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(placeholder);
    window.show();
    VelkarisLog::i(QStringLiteral("App"), QStringLiteral("Main window shown"));
    return QApplication::exec();
}

} // namespace velkaris
