#pragma once

// The tests' local chain for the benchmarks that need one: runs the chain
// fixture script ("start" or "stop") on a run folder of the benchmark's own.
// Header-only: the script's place and the chain packages are compile
// definitions of the benchmark executable.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velkaris::bench {

inline bool runLocalChainFixture(const QString& command, const QString& runDir) {
    const QString script = QDir(QCoreApplication::applicationDirPath())
                               .filePath(QStringLiteral(VELKARIS_BENCH_TO_SOURCE "/tests/chain/chain_fixture.mjs"));
    QStringList args{script, command};
    if (command == QLatin1String("start")) args << QStringLiteral(VELKARIS_CHAIN_MODULES);
    args << runDir;
    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral("node"), args);
    return node.waitForFinished(90000) && node.exitStatus() == QProcess::NormalExit && node.exitCode() == 0;
}

} // namespace velkaris::bench
