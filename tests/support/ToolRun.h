#pragma once
// tourbuch-db run as the user runs it, from the build's tools directory.

#include <QProcess>
#include <QString>
#include <QStringList>

struct ToolRun {
    int exitCode = -1; // also when the tool crashed or did not end in time
    QString out;
    QString err;
};

inline ToolRun runTourbuchDb(const QStringList &arguments, int timeoutMs = 120000)
{
    QProcess process;
    process.start(qEnvironmentVariable("TOURBUCH_TOOLS_DIR") + QStringLiteral("/tourbuch-db"), arguments);
    ToolRun run;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
