// What the main window costs against a bare QWidget of the same size, built by the same
// program: the time from main() to the first painted frame, the processor time taken while the
// window's animations play, and the peak memory. Every sample comes from a fresh process (this
// program run again with --child), so no run profits from caches another run filled. The Qt
// platform comes from the environment: QT_QPA_PLATFORM=offscreen, or a (virtual) X display.
//
//   bench_window [--runs N] [--seconds S]    N samples of each (7), S seconds of playing (5)
#include "patch/catalogue.h"
#include "ui/background_picture.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

constexpr QSize kWindowSize(989, 535);
constexpr int kSettleMilliseconds = 1000;
// A child that has not painted by then is stuck; it says so instead of hanging the benchmark.
constexpr int kChildTimeoutMilliseconds = 60000;

// The window a child measures: the editor's main window, or a bare one of its size.
QWidget* makeWindow(bool editor)
{
    if (editor)
        return new VornicEditor::MyForm;
    auto* bare = new QWidget;
    bare->setWindowTitle(QStringLiteral("Bare window"));
    bare->setFixedSize(kWindowSize);
    return bare;
}

// Calls back once the window's first paint event has been handled and the frame flushed: the
// queued call runs when the repaint that delivered the event is complete, children included.
class FirstPaint final : public QObject
{
public:
    explicit FirstPaint(std::function<void()> done) : done_(std::move(done)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QMetaObject::invokeMethod(this, done_, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> done_;
    bool seen_ = false;
};

// Counts the paint events of every widget, to tell how often the animations repaint.
class PaintCounter final : public QObject
{
public:
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peakKibibytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // kibibytes on Linux
}

void arm(QApplication& app)
{
    QTimer::singleShot(kChildTimeoutMilliseconds, &app, [] {
        std::fprintf(stderr, "bench_window: the child timed out\n");
        std::_Exit(2);
    });
}

// Prints "startup <microseconds from main() to the first painted frame>".
int childStartup(Clock::time_point mainStarted, bool editor)
{
    int argc = 1;
    char name[] = "bench_window";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    if (editor)
        VornicEditor::backgroundPicture(); // as the editor's main() does
    arm(app);
    std::unique_ptr<QWidget> window(makeWindow(editor));
    FirstPaint firstPaint([&] {
        const auto painted = Clock::now();
        std::printf("startup %.0f\n",
                    std::chrono::duration<double, std::micro>(painted - mainStarted).count());
        std::fflush(stdout);
        QApplication::quit();
    });
    window->installEventFilter(&firstPaint);
    window->show();
    return QApplication::exec();
}

// Shows the window, lets it settle, then prints "idle <processor seconds per wall second>
// <paints per second> <peak KiB>" over the given seconds of the event loop running.
int childIdle(bool editor, double seconds)
{
    int argc = 1;
    char name[] = "bench_window";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window(makeWindow(editor));
    window->show();

    PaintCounter counter;
    Clock::time_point wallStart;
    double processorStart = 0;
    long paintsStart = 0;
    app.installEventFilter(&counter);
    QTimer::singleShot(kSettleMilliseconds, &app, [&] {
        wallStart = Clock::now();
        processorStart = processorSeconds();
        paintsStart = counter.paints;
    });
    QTimer::singleShot(kSettleMilliseconds + int(seconds * 1000), &app, [&] {
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        const double processor = processorSeconds() - processorStart;
        std::printf("idle %.6f %.1f %ld\n", processor / wall,
                    double(counter.paints - paintsStart) / wall, peakKibibytes());
        std::fflush(stdout);
        QApplication::quit();
    });
    return QApplication::exec();
}

// Runs this program again with the arguments and returns what it printed, empty on failure.
std::string runChild(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    std::string self = "/proc/self/exe";
    std::vector<char*> argv{self.data()};
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[256];
        ssize_t n = 0;
        while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, std::size_t(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_window: a child run failed\n");
        return {};
    }
    return output;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct Samples {
    std::vector<double> startupMs, processorShare, paintsPerSecond, peakMiB;
};

void sampleStartup(Samples& into, const char* which)
{
    double micros = 0;
    const std::string out = runChild({"--child", "startup", which});
    if (std::sscanf(out.c_str(), "startup %lf", &micros) == 1)
        into.startupMs.push_back(micros / 1000);
}

void sampleIdle(Samples& into, const char* which, double seconds)
{
    double share = 0, paints = 0;
    long kib = 0;
    const std::string out = runChild({"--child", "idle", which, std::to_string(seconds)});
    if (std::sscanf(out.c_str(), "idle %lf %lf %ld", &share, &paints, &kib) == 3) {
        into.processorShare.push_back(share);
        into.paintsPerSecond.push_back(paints);
        into.peakMiB.push_back(double(kib) / 1024);
    }
}

int parent(int runs, double seconds)
{
    namespace fs = std::filesystem;
    // The window touches file.bin only on Apply; a blank image in a folder of its own keeps
    // anything real out of reach all the same.
    const fs::path dir =
        fs::temp_directory_path() / ("vornic-bench-window-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    {
        std::ofstream image("file.bin", std::ios::binary);
        const std::string blank(VornicEditor::kRomImageSize, '\0');
        image.write(blank.data(), std::streamsize(blank.size()));
    }

    // Without it every child warns that it made one of its own.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        fs::create_directory(dir / "runtime");
        fs::permissions(dir / "runtime", fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    }

    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("Main window (989 x 535) against a bare QWidget of its size, median of %d fresh "
                "processes each, platform %s\n",
                runs, platform && *platform ? platform : "(Qt's default)");
    std::fflush(stdout);

    Samples editor, bare;
    // Interleaved, so a machine that slows down or speeds up affects both alike.
    for (int i = 0; i < runs; ++i) {
        sampleStartup(editor, "editor");
        sampleStartup(bare, "bare");
    }
    std::fprintf(stderr, "startup measured; now %d x 2 runs of %.0f s with the animations...\n",
                 runs, seconds + kSettleMilliseconds / 1000.0);
    for (int i = 0; i < runs; ++i) {
        sampleIdle(editor, "editor", seconds);
        sampleIdle(bare, "bare", seconds);
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    if (editor.startupMs.empty() || bare.startupMs.empty() || editor.peakMiB.empty() ||
        bare.peakMiB.empty()) {
        std::fprintf(stderr, "bench_window: no samples\n");
        return 1;
    }

    const double startupEditor = median(editor.startupMs), startupBare = median(bare.startupMs);
    const double cpuEditor = median(editor.processorShare) * 100;
    const double cpuBare = median(bare.processorShare) * 100;
    const double memEditor = median(editor.peakMiB), memBare = median(bare.peakMiB);
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };

    std::printf("\n%-38s %10s %10s %14s %14s\n", "metric", "editor", "bare", "editor vs bare",
                "aim");
    std::printf("%-38s %10.1f %10.1f %13.2fx %9s %s\n", "main() to first painted frame, ms",
                startupEditor, startupBare, startupEditor / startupBare, "<= 1.3x",
                verdict(startupEditor <= 1.3 * startupBare));
    std::printf("%-38s %10.2f %10.2f %+12.2f p %9s %s\n", "CPU while animating, % of one core",
                cpuEditor, cpuBare, cpuEditor - cpuBare, "<= 2%", verdict(cpuEditor <= 2.0));
    std::printf("%-38s %10.1f %10.1f %+11.1f MiB %9s %s\n", "peak memory (max RSS), MiB", memEditor,
                memBare, memEditor - memBare, "<= +25", verdict(memEditor - memBare <= 25));
    std::printf("\npaint events per second while animating: editor %.1f, bare %.1f\n",
                median(editor.paintsPerSecond), median(bare.paintsPerSecond));
    std::printf("startup ms, editor min..max %.1f..%.1f, bare %.1f..%.1f\n",
                *std::min_element(editor.startupMs.begin(), editor.startupMs.end()),
                *std::max_element(editor.startupMs.begin(), editor.startupMs.end()),
                *std::min_element(bare.startupMs.begin(), bare.startupMs.end()),
                *std::max_element(bare.startupMs.begin(), bare.startupMs.end()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const Clock::time_point mainStarted = Clock::now();
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
        const bool editor = std::strcmp(argv[3], "editor") == 0;
        if (std::strcmp(argv[2], "startup") == 0)
            return childStartup(mainStarted, editor);
        if (std::strcmp(argv[2], "idle") == 0 && argc >= 5)
            return childIdle(editor, std::atof(argv[4]));
        return 2;
    }

    int runs = 7;
    double seconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(0.5, std::atof(argv[i + 1]));
    }
    return parent(runs, seconds);
}
