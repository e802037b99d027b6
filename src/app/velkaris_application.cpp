#include "app/velkaris_application.h"

#include "shared/utils/heap_tuning.h"
#include "shared/utils/heap_tuning.h"
#include "app/instance_lock.h"
#include "app/quit_signal_handler.h"
#include "app/velkaris_app.h"
#include "core/database/database_provider.h"
#include "core/blockchain/contract_config.h"
#include "core/blockchain/wallet_key_storage.h"
#include "core/blockchain/wallet_service.h"
#include "core/debug/log_frame_filter.h"
#include "core/debug/velkaris_log.h"
#include "core/di/provider_container.h"
#include "core/files/app_directories.h"
#include "core/files/share_out_folder.h"
#include "core/l10n/app_translations.h"
#include "core/l10n/locale_notifier.h"
#include "core/settings/preference_store.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_notifier.h"
#include "core/window/desktop_window_persistence.h"
#include "features/capture/data/capture_draft_session.h"
#include "platform/key_store.h"
#include "platform/platform_brightness.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace velkaris {

namespace {

// Reads the chain configuration, then loads or creates the wallet identity.
// Neither step lets a failure out; nothing waits for this.
QCoro::Task<> warmProofStack() {
    co_await initContractConfig();
    co_await WalletService::instance().init();
}

// The stored language, read from the preference file without opening the
// store (which may set a damaged file aside): a later start touches nothing.
std::optional<QString> storedLanguageReadOnly(const QString& preferencesFile) {
    QFile file(preferencesFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    const char* key = LocaleNotifier::kKey;
    if (!json.is_object() || !json.contains(key) || !json[key].is_string())
        return std::nullopt;
    return QString::fromStdString(json[key].get<std::string>());
}

// Tells a later start that could not reach the running one, in the user's
// language.
int reportUnansweredInstance(const AppDirectories& dirs, const QString& detail) {
    AppTranslations::apply(resolveAppLanguage(storedLanguageReadOnly(dirs.preferencesFile()), systemUiLanguages()));
    const QString message = QCoreApplication::translate(
        "InstanceLock", "Velkaris is already running but does not answer. Nothing was changed. Close the other "
                        "Velkaris window, or end its process, and start again.");
    VelkarisLog::e(QStringLiteral("App"), message, detail);
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QMessageBox::critical(nullptr, QStringLiteral("Velkaris"), message);
    return 1;
}

// Files named on the command line of a later start, as a share.
SharePayload sharePayloadFromArguments(const QStringList& arguments) {
    SharePayload payload;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        const QFileInfo info(argument);
        if (info.isFile() && info.isReadable())
            payload.files.push_back(SharedAttachment{info.absoluteFilePath(), info.fileName()});
    }
    return payload;
}

void raiseWindow(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

int runApplication() {
    HeapTuning::keepLargeBlocks();
    const AppDirectories dirs = AppDirectories::standard();
    // One instance per data folder, taken before any key is read or made.
    std::unique_ptr<InstanceLock> instance;
    try {
        instance = InstanceLock::acquire(dirs.applicationSupport());
    } catch (const std::exception& e) {
        return reportUnansweredInstance(dirs, QString::fromUtf8(e.what()));
    }
    if (!instance) {
        if (InstanceLock::handOver(dirs.applicationSupport(), QCoreApplication::arguments().mid(1))) {
            VelkarisLog::i(QStringLiteral("App"), QStringLiteral("Handed over to the running instance"));
            return 0;
        }
        return reportUnansweredInstance(dirs, QStringLiteral("the running instance did not take the hand-over"));
    }
    instance->listen();
    // Files shared out in an earlier run are not kept; this instance is the
    // only one, so none of them is still being handed over.
    if (!ShareOutFolder::empty(dirs))
        VelkarisLog::w(QStringLiteral("App"), QStringLiteral("The share folder could not be emptied"));
    // From here on a quit signal waits for the event loop, which closes the
    // window and the database in order.
    QuitSignalHandler quitSignals;

    // The desktop's own brightness, read before any theme replaces its palette.
    DesktopPlatformBrightness::captureSystemPalette();
    // Log listeners hear of a frame's lines once, after the frame.
    LogFrameFilter::install(QCoreApplication::instance());

    const std::shared_ptr<PreferenceStore> prefs = PreferenceStore::open(dirs.preferencesFile());
    // Declared before the window: widgets go first at the end of the run.
    ProviderContainer container;
    container.overrideWithValue(sharedPreferencesProvider, prefs);
    // The database opens on its worker (key, set-up, schema) while the
    // window is built, so that the first screen's rows need not wait for it.
    // A failure reaches the first job that needs the database.
    container.read(databaseProvider)->submit([](SqlConnection&) {}, [](std::exception_ptr) {});

    const int fonts = BundledFonts::configure();
    if (fonts == 0) VelkarisLog::w(QStringLiteral("App"), QStringLiteral("No packaged font could be loaded"));

    // The wallet keeps its device key in the same key store as every other
    // purpose of this run.
    WalletService::instance().setStorage(
        WalletKeyStorage::forPlatform(container.read(keyStoreProvider), dirs.applicationSupport()));
    warmProofStack();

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

    // A later start raises this window and hands over the files it was given.
    QPointer<VelkarisApp> rootView(root);
    QObject::connect(instance.get(), &InstanceLock::argumentsReceived, &window,
                     [&window, rootView](const QStringList& arguments) {
                         raiseWindow(window);
                         const SharePayload payload = sharePayloadFromArguments(arguments);
                         if (rootView && !payload.isEmpty())
                             rootView->openCaptureFromShare(payload);
                     });
    // A logout, shutdown or Ctrl+C ends the run as closing the window does.
    QObject::connect(&quitSignals, &QuitSignalHandler::quitRequested, &window, [&window] {
        window.close();
        QCoreApplication::quit();
    });

    VelkarisLog::i(QStringLiteral("App"), QStringLiteral("Main window shown"));
    const int code = QApplication::exec();
    // Typing still waiting for its pause is stored before the editor and the
    // database go. A store that does not answer within the limit does not
    // hold up the end of the run.
    if (!CaptureDraftSession::flushBeforeQuit(std::chrono::seconds(5)))
        VelkarisLog::w(QStringLiteral("App"), QStringLiteral("The open draft could not be stored before quitting"));
    delete root;
    // The window's last save may still be on its way to the file.
    prefs->flush();
    // A task still waiting at the end of the run may hold the database; it is
    // closed here all the same, so the run ends with the file whole.
    container.read(databaseProvider)->shutdown();
    return code;
}

} // namespace velkaris
