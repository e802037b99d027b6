// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "entries_cleanup_run_dialog.h"

#include "core/debug/velkaris_log.h"
#include "core/entry/entries_repository.h"
#include "core/refresh/home_refresh.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

// Only builds the dialog; the job begins with start(). Until finish() runs, the close button stays
// disabled.
EntriesCleanupRunDialog::EntriesCleanupRunDialog(ProviderContainer& container, QWidget* parent)
    : QDialog(parent), m_container(container) {
    setObjectName(QStringLiteral("entriesCleanupRunDialog"));
    setWindowTitle(tr("Clean up entries"));
    setModal(true);
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto* title = new QLabel(tr("Clean up entries"), this);
    QFont tf = title->font();
    tf.setPixelSize(18);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    column->addWidget(title);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("cleanupStatus"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    // A range of 0 to 0 makes the bar show activity without an amount, until progress() brings the
    // first total.
    m_bar->setRange(0, 0);
    column->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("cleanupClose"));
    m_close->setEnabled(false);
    buttons->addWidget(m_close);
    column->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

QString EntriesCleanupRunDialog::statusText() const { return m_status->text(); }

// Escape and the window's close button both end up here, so this one check covers them. The
// "Close" button goes to accept() instead and is held back by being disabled.
void EntriesCleanupRunDialog::reject() {
    // The job cannot be stopped half-way; the dialog closes once it ended.
    if (!m_running) QDialog::reject();
}

void EntriesCleanupRunDialog::progress(int done, int total) {
    // A total of 0 would give the range 0 to 0 and turn the bar back into the busy display, so the
    // upper end is at least 1.
    m_bar->setRange(0, std::max(total, 1));
    m_bar->setValue(done);
    m_status->setText(tr("Cleaning up entries… %1 of %2").arg(done).arg(total));
}

// Used for success and failure alike, so the bar is filled even if the job failed before reporting
// any progress. The button is enabled before it gets the focus, because a disabled widget cannot
// take it.
void EntriesCleanupRunDialog::finish(const QString& status) {
    m_running = false;
    m_bar->setRange(0, 1);
    m_bar->setValue(1);
    m_status->setText(status);
    m_close->setEnabled(true);
    m_close->setFocus();
}

namespace entries_cleanup_run_dialog_detail {

// A free function that works on its own copies of the pointers and callbacks, so it can run to its
// end after the dialog is destroyed. The container is held by plain pointer and must outlive the
// job.
QCoro::Task<> runCleanupJob(QPointer<EntriesCleanupRunDialog> dialog, ProviderContainer* container,
                            std::function<void(int, int)> onProgress, std::function<void(QString)> onDone) {
    QString status;
    try {
        auto entries = container->read(entriesRepositoryProvider);
        QCoro::Task<EntriesCleanupResult> job = entries->cleanupAllEntries(onProgress);
        const EntriesCleanupResult result = co_await job;
        // tr() fills in %n and picks the plural form, then arg() replaces %1: 120 entries scanned
        // and 7 updated read "Checked 120 entries, updated 7."
        status = EntriesCleanupRunDialog::tr("Checked %n entries, updated %1.", nullptr, result.entriesScanned)
                     .arg(result.entriesUpdated);
        // The home views are reloaded only if an entry changed. This is still inside the try
        // block, so an exception from the refresh is reported as an error too, although the
        // entries were already updated.
        if (result.entriesUpdated > 0) {
            QCoro::Task<> refresh = refreshHomeViews(*container);
            co_await refresh;
        }
    } catch (const std::exception& e) {
        VelkarisLog::w(QStringLiteral("Maintenance"), QStringLiteral("Entries clean-up failed"),
                       QString::fromUtf8(e.what()));
        status = EntriesCleanupRunDialog::tr("Error: %1").arg(QString::fromUtf8(e.what()));
    }
    if (dialog) onDone(status);
}

} // namespace entries_cleanup_run_dialog_detail

// m_running is set before the call because the coroutine runs straight away up to its first real
// wait and may even finish within the call. Set afterwards, the flag would overwrite the false
// from finish() and reject() would refuse to close the dialog.
void EntriesCleanupRunDialog::start() {
    m_running = true;
    m_status->setText(tr("Cleaning up entries…"));
    QPointer<EntriesCleanupRunDialog> self(this);
    entries_cleanup_run_dialog_detail::runCleanupJob(
        self, &m_container,
        [self](int done, int total) {
            // Progress can arrive after the dialog is gone, and the job does not check for that
            // before calling, so the callback does.
            if (self) self->progress(done, total);
        },
        [self](QString status) {
            if (self) self->finish(status);
        });
}

} // namespace velkaris
