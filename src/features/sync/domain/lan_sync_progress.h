#pragma once

// Where a direct Wi-Fi session stands: its phase and, depending on the phase,
// the bytes moved or the items (delta chunks, received files) done so far.
// Made fresh for every report and never changed.

namespace velkaris {

enum class LanSyncPhase {
    collecting,
    encrypting,
    preparing,
    waitingForPeer,
    connecting,
    transferring,
    merging
};

struct LanSyncProgress {
    LanSyncPhase phase = LanSyncPhase::waitingForPeer;
    long long bytesDone = 0;
    long long bytesTotal = 0;
    int done = 0;
    int total = 0;

    // The phase alone, every count 0.
    static LanSyncProgress of(LanSyncPhase phase) { return {phase, 0, 0, 0, 0}; }
    // Delta chunks encrypted so far of all chunks.
    static LanSyncProgress encrypting(int done, int total) {
        return {LanSyncPhase::encrypting, 0, 0, done, total};
    }
    // Received files merged so far of all received files.
    static LanSyncProgress merging(int done, int total) { return {LanSyncPhase::merging, 0, 0, done, total}; }
    // Bytes moved so far of all bytes this session moves.
    static LanSyncProgress transferring(long long bytesDone, long long bytesTotal) {
        return {LanSyncPhase::transferring, bytesDone, bytesTotal, 0, 0};
    }

    // Bytes moved of the bytes to move, as a whole percentage 0..100; 0
    // while nothing is to move.
    int transferPercent() const {
        if (bytesTotal < 1)
            return 0;
        const long long percent = (bytesDone * 200 + bytesTotal) / (bytesTotal * 2);
        return static_cast<int>(percent < 0 ? 0 : percent > 100 ? 100 : percent);
    }

    bool operator==(const LanSyncProgress&) const = default;
};

} // namespace velkaris
