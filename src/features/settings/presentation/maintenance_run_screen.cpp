// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "maintenance_run_screen.h"

#include "core/attachments/attachment_storage.h"
#include "core/debug/velkaris_log.h"
#include "core/entry/entries_repository.h"
#include "core/refresh/home_refresh.h"
#include "core/tasks/background_task_lock.h"
#include "features/capture/data/attachment_maintenance_service.h"
#include "features/capture/data/image_attachment_maintenance_service.h"
#include "features/home/data/home_storage_providers.h"
#include "maintenance_result_lines.h"
#include "shared/widgets/kit_icon_label.h"
#include "shared/widgets/kit_theme.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velkaris {

namespace {

// Word wrap lets longer translations break into several lines instead of widening the dialog.
QLabel* centred(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The scroll area takes ownership of `content`, which may therefore be created without a parent.
// Give `content` its layout before passing it in, as the constructor does with the result lines.
// The resizable setting makes the content follow the width of the area, which wrapped labels need.
QWidget* scrolling(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

} // namespace

// Builds three pages, and the order in which they are added is a contract with rebuild(): index 0
// is running, 1 is complete and 2 is failed. A page added in between would shift the indexes used
// there. The job itself does not begin here but in start().
MaintenanceRunScreen::MaintenanceRunScreen(MaintenanceJobKind kind, ProviderContainer& container, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_container(container) {
    setObjectName(QStringLiteral("maintenanceRunScreen"));
    setWindowTitle(title(kind));
    setModal(true);
    setMinimumSize(420, 360);
    // Takes 80 % of the window around the parent, but not less than the minimum set above: a 500 ×
    // 400 window would give 400 × 320, which is raised to 420 × 360.
    if (parent) resize(parent->window()->size() * 0.8);
    m_pages = new QStackedLayout(this);

    auto* running = new QWidget(this);
    auto* runCol = new QVBoxLayout(running);
    runCol->setContentsMargins(24, 24, 24, 24);
    runCol->setSpacing(16);
    runCol->addStretch(1);
    m_bar = new QProgressBar(running);
    m_bar->setObjectName(QStringLiteral("maintenanceProgressBar"));
    m_bar->setTextVisible(false);
    runCol->addWidget(m_bar);
    m_runningLabel = centred(QString(), running);
    m_runningLabel->setObjectName(QStringLiteral("maintenanceRunningLabel"));
    runCol->addWidget(m_runningLabel);
    auto* hint = centred(tr("This may take a moment. Please keep the app open."), running);
    QPalette hp = hint->palette();
    hp.setColor(QPalette::WindowText, KitColorScheme::of(this).onSurfaceVariant());
    hint->setPalette(hp);
    runCol->addWidget(hint);
    runCol->addStretch(1);
    m_pages->addWidget(running);

    auto* complete = new QWidget(this);
    auto* doneCol = new QVBoxLayout(complete);
    doneCol->setContentsMargins(24, 24, 24, 24);
    doneCol->setSpacing(12);
    doneCol->addWidget(new KitIconLabel(KitIcon::check, 48, [](const KitColorScheme& s) { return s.primary; }, complete),
                       0, Qt::AlignHCenter);
    m_resultTitle = centred(resultTitle(kind), complete);
    // This font is reused for the title of the failure page, so both outcomes look alike.
    QFont tf = m_resultTitle->font();
    tf.setPixelSize(18);
    tf.setWeight(QFont::DemiBold);
    m_resultTitle->setFont(tf);
    doneCol->addWidget(m_resultTitle);
    auto* lines = new QWidget;
    lines->setObjectName(QStringLiteral("maintenanceResultLines"));
    m_lines = new QVBoxLayout(lines);
    m_lines->setSpacing(10);
    m_lines->setContentsMargins(0, 8, 0, 8);
    doneCol->addWidget(scrolling(lines, complete), 1);
    m_pages->addWidget(complete);

    auto* failed = new QWidget(this);
    auto* failCol = new QVBoxLayout(failed);
    failCol->setContentsMargins(24, 24, 24, 24);
    failCol->setSpacing(12);
    failCol->addWidget(new KitIconLabel(KitIcon::close, 48, [](const KitColorScheme& s) { return s.error; }, failed),
                       0, Qt::AlignHCenter);
    auto* failTitle = centred(tr("Maintenance failed"), failed);
    failTitle->setFont(tf);
    failCol->addWidget(failTitle);
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("maintenanceError"));
    m_error->setWordWrap(true);
    // Selectable text lets the user copy the error message.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    failCol->addWidget(scrolling(m_error, failed), 1);
    m_pages->addWidget(failed);

    // One button for both outcomes, moved to the shown page.
    m_ok = new QPushButton(tr("OK"));
    m_ok->setObjectName(QStringLiteral("maintenanceOk"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Has to stay last, because it writes to the pages, bar and labels created above.
    rebuild();
}

// The name under which runJob() asks for the background task lock. It is an identifier and, unlike
// the titles below, stays untranslated.
QString MaintenanceRunScreen::lockJobName(MaintenanceJobKind kind) {
    switch (kind) {
    case MaintenanceJobKind::entriesCleanup: return QStringLiteral("entries-cleanup");
    case MaintenanceJobKind::attachmentCleanup: return QStringLiteral("attachment-cleanup");
    case MaintenanceJobKind::imageOptimize: return QStringLiteral("image-attachment-optimize");
    case MaintenanceJobKind::revisionCompaction: return QStringLiteral("revision-compaction");
    }
    return {};
}

// The switch has no default branch, so a compiler can warn when a new kind is not handled; the
// empty string after it is reached only by a value outside the four kinds.
QString MaintenanceRunScreen::title(MaintenanceJobKind kind) {
    switch (kind) {
    case MaintenanceJobKind::entriesCleanup: return tr("Clean up entries");
    case MaintenanceJobKind::attachmentCleanup: return tr("Clean duplicate attachments");
    case MaintenanceJobKind::imageOptimize: return tr("Optimize image attachments");
    case MaintenanceJobKind::revisionCompaction: return tr("Compact revision copies");
    }
    return {};
}

QString MaintenanceRunScreen::resultTitle(MaintenanceJobKind kind) {
    switch (kind) {
    case MaintenanceJobKind::entriesCleanup: return tr("Entry cleanup complete");
    case MaintenanceJobKind::attachmentCleanup: return tr("Attachment cleanup complete");
    case MaintenanceJobKind::imageOptimize: return tr("Image optimization complete");
    case MaintenanceJobKind::revisionCompaction: return tr("Revision compaction complete");
    }
    return {};
}

// A total below 1 means that the amount of work is not known yet, the same limit at which
// rebuild() shows a busy bar. For an entries cleanup, 0 of 0 gives "Preparing…" and 3 of 40 gives
// "Checking entry 3 of 40…".
QString MaintenanceRunScreen::runningLabel(MaintenanceJobKind kind, int done, int total) {
    if (total < 1) return tr("Preparing…");
    switch (kind) {
    case MaintenanceJobKind::entriesCleanup: return tr("Checking entry %1 of %2…").arg(done).arg(total);
    case MaintenanceJobKind::attachmentCleanup: return tr("Checking attachment %1 of %2…").arg(done).arg(total);
    case MaintenanceJobKind::imageOptimize: return tr("Processing image %1 of %2…").arg(done).arg(total);
    case MaintenanceJobKind::revisionCompaction: return tr("Removing revision %1 of %2…").arg(done).arg(total);
    }
    return {};
}

QString MaintenanceRunScreen::runningLabelText() const { return m_runningLabel->text(); }

// QDialog sends both the Escape key and the closing of the window through here, so this one check
// covers both. The OK button uses accept() instead and is placed only on the two outcome pages.
void MaintenanceRunScreen::reject() {
    // A job cannot be stopped half-way; the screen closes once it ended.
    if (m_progress.phase != MaintenanceRunPhase::running) QDialog::reject();
}

// The new state replaces the old one as a whole and nothing is merged, so a caller has to fill in
// every field it wants shown. It updates widgets and therefore belongs on the GUI thread.
void MaintenanceRunScreen::emitProgress(MaintenanceProgress progress) {
    m_progress = std::move(progress);
    rebuild();
}

// Derives what is shown from m_progress alone, so it can run again at any time with the same
// outcome.
void MaintenanceRunScreen::rebuild() {
    switch (m_progress.phase) {
    case MaintenanceRunPhase::running: {
        m_pages->setCurrentIndex(0);
        if (m_progress.total < 1) {
            // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a share.
            m_bar->setRange(0, 0);
        } else {
            m_bar->setRange(0, m_progress.total);
            // QProgressBar ignores a value outside its range, so without the limit a report of 41
            // of 40 would leave the bar where it was; with it the bar stands at 40.
            m_bar->setValue(std::min(m_progress.done, m_progress.total));
        }
        m_runningLabel->setText(runningLabel(m_kind, m_progress.done, m_progress.total));
        break;
    }
    case MaintenanceRunPhase::complete: {
        // Clears the lines of an earlier result, so that a second complete state does not append
        // to them. takeAt() hands over the item but not the deletion of its widget, hence the two
        // deletes. For the stretch at the end widget() is null, and deleting null does nothing.
        while (QLayoutItem* item = m_lines->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& text : m_progress.lines) {
            auto* line = new QLabel(text);
            line->setObjectName(QStringLiteral("maintenanceResultLine"));
            line->setWordWrap(true);
            QFont f = line->font();
            f.setPixelSize(16);
            line->setFont(f);
            m_lines->addWidget(line);
        }
        // Takes up the spare height so that a short result stays at the top of the scroll area.
        m_lines->addStretch(1);
        m_pages->setCurrentIndex(1);
        // Adding the button to this layout also makes it a child of this page. The cast relies on
        // the constructor giving both outcome pages a QVBoxLayout.
        static_cast<QVBoxLayout*>(m_pages->widget(1)->layout())->addWidget(m_ok, 0, Qt::AlignRight);
        m_ok->setFocus();
        break;
    }
    case MaintenanceRunPhase::failed:
        m_error->setText(tr("Error: %1").arg(m_progress.error.value_or(QString())));
        m_pages->setCurrentIndex(2);
        static_cast<QVBoxLayout*>(m_pages->widget(2)->layout())->addWidget(m_ok, 0, Qt::AlignRight);
        m_ok->setFocus();
        break;
    }
}

namespace maintenance_run_screen_detail {

using Progress = std::function<void(int, int)>;

// Runs `job` under the lock as `name` and turns its result into lines.
template <class R>
QCoro::Task<QStringList> runLocked(std::shared_ptr<BackgroundTaskLock> lock, QString name,
                                   std::function<QCoro::Task<R>()> job) {
    // The task is kept in a local variable so that it lives until the wait is over. If the job
    // throws, the co_await below rethrows here and no lines are made; otherwise the type R selects
    // the matching overload of MaintenanceResultLines::of().
    QCoro::Task<R> running = lock->run<R>(std::move(name), std::move(job));
    const R result = co_await running;
    co_return MaintenanceResultLines::of(result);
}

// Each job as a free coroutine: its arguments live in its own frame.
QCoro::Task<EntriesCleanupResult> cleanEntries(std::shared_ptr<EntriesRepository> entries, Progress onProgress,
                                               std::shared_ptr<int> units) {
    // The shared pointer in this frame keeps the repository alive for the whole job. `units` is
    // written only after success, so it stays 0 when the job throws; run() reads it for the final
    // progress state.
    QCoro::Task<EntriesCleanupResult> job = entries->cleanupAllEntries(std::move(onProgress));
    const EntriesCleanupResult r = co_await job;
    *units = r.entriesScanned;
    co_return r;
}

// Same pattern as cleanEntries(), with the scanned attachment rows as the unit of work.
QCoro::Task<AttachmentCleanupResult> cleanAttachments(std::shared_ptr<AttachmentMaintenanceService> service,
                                                      Progress onProgress, std::shared_ptr<int> units) {
    QCoro::Task<AttachmentCleanupResult> job = service->cleanupAll(std::move(onProgress));
    const AttachmentCleanupResult r = co_await job;
    *units = r.attachmentRowsScanned;
    co_return r;
}

QCoro::Task<ImageMaintenanceResult> optimizeImages(std::shared_ptr<ImageAttachmentMaintenanceService> service,
                                                   Progress onProgress, std::shared_ptr<int> units) {
    // The image service reports a struct, so this adapter reduces it to the two numbers that the
    // other jobs report. It holds its own copy of onProgress and does not depend on this frame.
    std::function<void(ImageMaintenanceProgress)> perFile = [onProgress](ImageMaintenanceProgress p) {
        onProgress(p.done, p.total);
    };
    QCoro::Task<ImageMaintenanceResult> job = service->optimizeAllImages(std::move(perFile));
    const ImageMaintenanceResult r = co_await job;
    *units = r.imageFilesScanned;
    co_return r;
}

// The units here are the removed rows and not the scanned ones, in line with the running label,
// which counts removals.
QCoro::Task<RevisionCompactionResult> compactRevisions(std::shared_ptr<EntriesRepository> entries,
                                                       Progress onProgress, std::shared_ptr<int> units) {
    QCoro::Task<RevisionCompactionResult> job = entries->compactRedundantRevisions(std::move(onProgress));
    const RevisionCompactionResult r = co_await job;
    *units = r.totalRemoved();
    co_return r;
}

// Chooses the job for `kind` and runs it under the lock. The container is held as a plain pointer
// and has to outlive the job.
QCoro::Task<QStringList> runJob(MaintenanceJobKind kind, ProviderContainer* container, Progress onProgress,
                                std::shared_ptr<int> units) {
    auto lock = container->read(backgroundTaskLockProvider);
    const QString name = MaintenanceRunScreen::lockJobName(kind);
    switch (kind) {
    case MaintenanceJobKind::entriesCleanup: {
        // The lambda is not a coroutine itself: it passes its captures as arguments to a free
        // coroutine, which copies them into its own frame. A coroutine lambda would reach its
        // captures through the closure and break if that were destroyed during a wait. The other
        // three cases follow the same form.
        std::function<QCoro::Task<EntriesCleanupResult>()> job =
            [entries = container->read(entriesRepositoryProvider), onProgress, units] {
                return cleanEntries(entries, onProgress, units);
            };
        QCoro::Task<QStringList> locked = runLocked<EntriesCleanupResult>(lock, name, std::move(job));
        co_return co_await locked;
    }
    case MaintenanceJobKind::attachmentCleanup: {
        std::function<QCoro::Task<AttachmentCleanupResult>()> job =
            [service = container->read(attachmentMaintenanceProvider), onProgress, units] {
                return cleanAttachments(service, onProgress, units);
            };
        QCoro::Task<QStringList> locked = runLocked<AttachmentCleanupResult>(lock, name, std::move(job));
        co_return co_await locked;
    }
    case MaintenanceJobKind::imageOptimize: {
        std::function<QCoro::Task<ImageMaintenanceResult>()> job =
            [service = container->read(imageAttachmentMaintenanceProvider), onProgress, units] {
                return optimizeImages(service, onProgress, units);
            };
        QCoro::Task<QStringList> locked = runLocked<ImageMaintenanceResult>(lock, name, std::move(job));
        co_return co_await locked;
    }
    case MaintenanceJobKind::revisionCompaction: {
        std::function<QCoro::Task<RevisionCompactionResult>()> job =
            [entries = container->read(entriesRepositoryProvider), onProgress, units] {
                return compactRevisions(entries, onProgress, units);
            };
        QCoro::Task<QStringList> locked = runLocked<RevisionCompactionResult>(lock, name, std::move(job));
        co_return co_await locked;
    }
    }
    // Reached only by a value outside the four kinds; the result then has no lines and `units`
    // stays 0.
    co_return QStringList();
}

// Carries one run from start to outcome. Kind and container are passed separately from the screen,
// because the job can outlast it; the QPointer turns null when the screen is destroyed and is
// tested after each wait.
QCoro::Task<> run(QPointer<MaintenanceRunScreen> screen, MaintenanceJobKind kind, ProviderContainer* container) {
    // Reports that arrive after the screen has gone are dropped here, so the jobs need not know
    // about it.
    Progress onProgress = [screen](int done, int total) {
        if (screen) screen->emitProgress({MaintenanceRunPhase::running, done, total, {}, {}});
    };
    try {
        // Shared with the job coroutine, which stores its count here, since the returned lines
        // carry only text.
        auto units = std::make_shared<int>(0);
        QCoro::Task<QStringList> job = runJob(kind, container, onProgress, units);
        const QStringList lines = co_await job;
        if (!screen) co_return;
        // Storage figures on the home screen change with the files.
        if (kind == MaintenanceJobKind::attachmentCleanup || kind == MaintenanceJobKind::imageOptimize) {
            container->invalidate(totalStorageSizeProvider);
            container->invalidate(databaseFileSizeProvider);
        }
        // Cleaning attachments is the one kind that skips this refresh; image optimization gets
        // both this and the storage update above. The phase is still running during the wait, so
        // the screen cannot be closed until the home views are refreshed.
        if (kind != MaintenanceJobKind::attachmentCleanup) {
            QCoro::Task<> refresh = refreshHomeViews(*container);
            co_await refresh;
        }
        // Tested again because the refresh was another wait. Done and total get the same number,
        // so a cleanup of 40 entries ends as 40 of 40.
        if (screen) screen->emitProgress({MaintenanceRunPhase::complete, *units, *units, lines, {}});
    } catch (const std::exception& e) {
        // Also reached by exceptions from the lock or the refresh, as both run inside the try
        // block. The message goes to the log even when no screen is left to show it.
        const QString message = QString::fromUtf8(e.what());
        VelkarisLog::w(QStringLiteral("Maintenance"), QStringLiteral("Maintenance job failed"), message);
        if (screen) screen->emitProgress({MaintenanceRunPhase::failed, 0, 0, {}, message});
    }
}

} // namespace maintenance_run_screen_detail

// The returned task is dropped on purpose: a QCoro coroutine starts at once and goes on without
// its task object. Call this once per screen, since each call launches another run.
void MaintenanceRunScreen::start() {
    maintenance_run_screen_detail::run(QPointer<MaintenanceRunScreen>(this), m_kind, &m_container);
}

} // namespace velkaris
