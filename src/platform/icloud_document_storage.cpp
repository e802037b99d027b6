/*
 * Gives the storage interface default bodies for a platform without iCloud, so that a subclass
 * there only has to answer isAvailable. Asking for availability or the container path gets an
 * ordinary answer; the other operations throw ICloudStorageException.
 */
#include "platform/icloud_document_storage.h"

namespace velkaris {

namespace icloud_document_storage_detail {

[[noreturn]] void noICloud() {
    throw ICloudStorageException("iCloud document storage is not available on this platform");
}

} // namespace icloud_document_storage_detail

namespace idsd = icloud_document_storage_detail;

QCoro::Task<std::optional<QString>> ICloudDocumentStorage::containerPath(QString) {
    co_return std::nullopt;
}
QCoro::Task<std::vector<ICloudGatheredItem>> ICloudDocumentStorage::gather(QString) {
    idsd::noICloud();
    // Never reached, but the co_return makes this function a coroutine: the exception is kept in
    // the task and surfaces when the caller awaits it, not at the call. The same holds for the
    // methods below.
    co_return {};
}
QCoro::Task<std::vector<ICloudListedItem>> ICloudDocumentStorage::listContents(QString, QString) {
    idsd::noICloud();
    co_return {};
}
QCoro::Task<bool> ICloudDocumentStorage::documentExists(QString, QString) {
    idsd::noICloud();
    co_return false;
}
QCoro::Task<> ICloudDocumentStorage::remove(QString, QString) {
    idsd::noICloud();
    co_return;
}
QCoro::Task<std::optional<QByteArray>> ICloudDocumentStorage::readInPlace(QString, QString) {
    idsd::noICloud();
    co_return std::nullopt;
}
QCoro::Task<> ICloudDocumentStorage::download(QString, QString, QString) {
    idsd::noICloud();
    co_return;
}
QCoro::Task<> ICloudDocumentStorage::upload(QString, QString, QString) {
    idsd::noICloud();
    co_return;
}
QCoro::Task<> ICloudDocumentStorage::writeInPlace(QString, QString, QByteArray) {
    idsd::noICloud();
    co_return;
}

QCoro::Task<std::optional<bool>> AbsentICloudDocumentStorage::isAvailable() {
    // A definite no, as distinct from an empty optional, which means the platform gave no answer.
    co_return false;
}

} // namespace velkaris
