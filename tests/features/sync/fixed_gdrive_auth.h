#pragma once

// A sign-in that always hands out a client for the local Drive server (or
// another server at a root of its own).

#include "features/sync/data/gdrive_auth_exception.h"
#include "features/sync/data/gdrive_auth_service.h"
#include "support/drive_test_server.h"

namespace velkaris::test {

class FixedGDriveAuth : public GDriveAuthService {
public:
    explicit FixedGDriveAuth(const DriveTestServer& server) : m_root(server.apiRoot()) {}
    // Any server playing the Drive API at `root`.
    explicit FixedGDriveAuth(QString root) : m_root(std::move(root)) {}
    bool signedIn = true;
    int clientsHandedOut = 0;
    QCoro::Task<QString> signIn() override { co_return DriveTestServer::kEmail; }
    QCoro::Task<> signOut() override { co_return; }
    QCoro::Task<bool> hasUsableSession() override { co_return signedIn; }
    bool isConfigured() override { return true; }
    QCoro::Task<GDriveApiClient> driveApi() override {
        if (!signedIn)
            throw GDriveAuthException(QStringLiteral("not_signed_in"));
        ++clientsHandedOut;
        co_return GDriveApiClient{QUrl(m_root), DriveTestServer::kToken};
    }

private:
    QString m_root;
};

} // namespace velkaris::test
