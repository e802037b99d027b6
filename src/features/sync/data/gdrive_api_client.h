#pragma once

// What every Drive request is made with: the root of Google's API (Drive's
// service lives at "drive/v3/" below it, uploads at "upload/drive/v3/") and
// the access token of a current authorisation. A fresh one is asked of the
// sign-in service before each transport operation, so a refreshed token is
// always the one used.

#include <QString>
#include <QUrl>

namespace velkaris {

struct GDriveApiClient {
    // Ends with "/".
    QUrl apiRoot;
    QString accessToken;
};

} // namespace velkaris
