// Standard output as the world may hand it to vornic-patch: closed, a device that is always
// full, a pipe whose reader has gone, or a file that takes nothing more once the program
// writes to it (past the file size limit set for the program), which is only learnt by
// writing. POSIX only: each is set up in the child before the program starts.
#pragma once

#include "tests/support/cli_runner.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace VornicTest
{

enum class BrokenOutput { Closed, Full, ReaderGone, FailsWhenWritten };

inline ToolOutcome runToolWithOutput(const QStringList& arguments, BrokenOutput output)
{
    switch (output) {
    case BrokenOutput::Closed:
        return runTool(arguments, {}, {}, [] { close(STDOUT_FILENO); });
    case BrokenOutput::Full:
        return runTool(arguments, "/dev/full");
    case BrokenOutput::ReaderGone: {
        int ends[2];
        if (pipe(ends) != 0)
            return {};
        close(ends[0]);
        const int writeEnd = ends[1];
        ToolOutcome outcome = runTool(arguments, {}, {}, [writeEnd] {
            dup2(writeEnd, STDOUT_FILENO);
            close(writeEnd);
        });
        close(writeEnd);
        return outcome;
    }
    case BrokenOutput::FailsWhenWritten: {
        // The output file already reaches the limit, which every other file the program
        // writes stays below: a write of nothing passes, a byte fails with EFBIG.
        constexpr rlim_t kLimit = rlim_t{64} << 20;
        const QString path = QDir::current().filePath("stdout-at-limit");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(kLimit)))
            return {};
        file.close();
        const QByteArray name = QFile::encodeName(path);
        return runTool(arguments, {}, {}, [name] {
            const int at = open(name.constData(), O_WRONLY | O_APPEND);
            dup2(at, STDOUT_FILENO);
            close(at);
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{kLimit, kLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    }
    return {};
}

} // namespace VornicTest
