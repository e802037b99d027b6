#pragma once

namespace velkaris {

// The application's own main, called by the host once the QApplication exists.
int runApplication();

} // namespace velkaris
