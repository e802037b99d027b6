#include "app/velkaris_application.h"

#include "app/velkaris_app.h"
#include "core/blockchain/contract_config.h"
#include "core/blockchain/wallet_service.h"
#include "core/debug/log_frame_filter.h"
#include "core/debug/velkaris_log.h"
#include "core/di/provider_container.h"
#include "core/files/app_directories.h"
#include "core/settings/preference_store.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_notifier.h"
#include "core/window/desktop_window_persistence.h"
#include "platform/platform_brightness.h"

#include <QApplication>
#include <QVBoxLayout>

namespace velkaris {

namespace {

// Reads the chain configuration, then loads or creates the wallet identity.
// Neither step lets a failure out; nothing waits for this.
QCoro::Task<> warmProofStack() {
    co_await initContractConfig();
    co_await WalletService::instance().init();
}

} // namespace

int runApplication() {
    // The desktop's own brightness, read before any theme replaces its palette.
    DesktopPlatformBrightness::captureSystemPalette();
    // Log listeners hear of a frame's lines once, after the frame.
    LogFrameFilter::install(QCoreApplication::instance());

    const int fonts = BundledFonts::configure();
    if (fonts == 0) VelkarisLog::w(QStringLiteral("App"), QStringLiteral("No packaged font could be loaded"));

    const AppDirectories dirs = AppDirectories::standard();
    const std::shared_ptr<PreferenceStore> prefs = PreferenceStore::open(dirs.preferencesFile());

    warmProofStack();

    // Declared before the window: widgets go first at the end of the run.
    ProviderContainer container;
    container.overrideWithValue(sharedPreferencesProvider, prefs);

    QWidget window;
    window.setObjectName(QStringLiteral("mainWindow"));
    window.setWindowTitle(QStringLiteral("Velkaris"));
    DesktopWindowPersistence persistence(&window, prefs);
    const bool platformDark = container.read(platformBrightnessProvider)->isDark();
    const QColor background = startupBackgroundColor(*prefs, platformDark);
    persistence.restoreAndShow(background);

    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* root = new VelkarisApp(container);
    layout->addWidget(root);

    VelkarisLog::i(QStringLiteral("App"), QStringLiteral("Main window shown"));
    const int code = QApplication::exec();
    delete root;
    // The window's last save may still be on its way to the file.
    prefs->flush();
    return code;
}

} // namespace velkaris
