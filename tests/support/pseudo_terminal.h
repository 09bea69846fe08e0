// Runs the program under test with its standard error on a pseudo terminal, as a person at a
// terminal runs it, and hands back what that terminal was sent; standard output goes to a file,
// to compare byte for byte with a run whose streams are both redirected. POSIX only.
#pragma once

#include "tests/support/cli_runner.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VornicTest
{

struct TerminalOutcome {
    int status = -1;   // -1: it did not finish within the time
    QByteArray screen; // what standard error sent to the terminal
    QByteArray out;    // standard output, as a file got it
};

// environment: NAME=VALUE pairs set for the program besides the test's own.
inline TerminalOutcome runOnTerminal(const QStringList& arguments,
                                     const QStringList& environment = {})
{
    TerminalOutcome outcome;
    QTemporaryFile outFile;
    if (!outFile.open())
        return outcome;
    std::vector<std::string> words;
    for (const QString& word : toolCommand() + arguments)
        words.push_back(word.toStdString());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings;
    for (const QString& setting : environment)
        settings.push_back(setting.toStdString());

    int terminal = -1, screen = -1;
    if (openpty(&screen, &terminal, nullptr, nullptr, nullptr) != 0)
        return outcome;
    const pid_t child = fork();
    if (child == 0) {
        ::close(screen);
        setsid();
        dup2(outFile.handle(), STDOUT_FILENO);
        dup2(terminal, STDERR_FILENO);
        const int nothing = ::open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        for (std::string& setting : settings)
            putenv(setting.data());
        execvp(argv[0], argv.data());
        _exit(127);
    }
    ::close(terminal);
    // Read until the terminal's last writer has gone (EIO), for at most a minute.
    int waited = 0;
    for (; waited < 600;) {
        pollfd ready{screen, POLLIN, 0};
        if (poll(&ready, 1, 100) == 0) {
            ++waited;
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::read(screen, buffer, sizeof buffer);
        if (got <= 0 && errno != EINTR)
            break;
        if (got > 0)
            outcome.screen.append(buffer, got);
    }
    ::close(screen);
    int status = 0;
    if (waited == 600) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return outcome;
    }
    waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile written(outFile.fileName());
    if (written.open(QIODevice::ReadOnly))
        outcome.out = written.readAll();
    return outcome;
}

} // namespace VornicTest
