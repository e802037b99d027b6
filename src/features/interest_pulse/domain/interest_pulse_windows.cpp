/*
 * Maps each pulse window to its bucket layout and to the text it is stored under, and reads that
 * text back. fromStored() tries the windows in all() against name(), so a window left out of all()
 * would have a name but read back as weeks12.
 */
#include "features/interest_pulse/domain/interest_pulse_windows.h"

namespace velkaris {

InterestPulseWindows::Spec InterestPulseWindows::spec(InterestPulseWindow window) {
    switch (window) {
    case InterestPulseWindow::lastMonth:
        // 15 buckets of 2 days span 30 days.
        return {15, PulseBucketUnit::day, 2};
    case InterestPulseWindow::weeks12:
        return {12, PulseBucketUnit::week, 1};
    case InterestPulseWindow::months6:
        return {26, PulseBucketUnit::week, 1};
    case InterestPulseWindow::year:
        // 26 buckets of 2 weeks span 52 weeks.
        return {26, PulseBucketUnit::week, 2};
    }
    // Reached only by a value outside the enum; the Spec defaults equal weeks12.
    return {};
}

QString InterestPulseWindows::name(InterestPulseWindow window) {
    switch (window) {
    case InterestPulseWindow::lastMonth:
        return QStringLiteral("lastMonth");
    case InterestPulseWindow::weeks12:
        return QStringLiteral("weeks12");
    case InterestPulseWindow::months6:
        return QStringLiteral("months6");
    case InterestPulseWindow::year:
        return QStringLiteral("year");
    }
    return QString();
}

QList<InterestPulseWindow> InterestPulseWindows::all() {
    return {InterestPulseWindow::lastMonth, InterestPulseWindow::weeks12, InterestPulseWindow::months6,
            InterestPulseWindow::year};
}

InterestPulseWindow InterestPulseWindows::fromStored(const std::optional<QString>& stored) {
    if (stored) {
        for (InterestPulseWindow w : all())
            if (*stored == name(w))
                return w;
    }
    return InterestPulseWindow::weeks12;
}

} // namespace velkaris
