// What the main window costs, built by the same program as the windows it is held against:
// the time from main() to the first painted frame, the time from the exec of the process to the
// window mapped on the display, and the peak memory against a minimal Qt window (one label,
// one button) of the same size, and the processor time while the pictures
// play against Qt's plain way of showing them (QLabels with QMovies over the same background).
// Every sample comes from a fresh process (this program run again with --child), the kinds
// interleaved, so that no run profits from caches another filled and a machine that slows down
// affects all alike. The windows show on the X display in DISPLAY; without one, on a virtual
// display (Xvfb) started for the run. QT_QPA_PLATFORM may name another platform.
//
//   bench_window [--runs N] [--seconds S]    N samples of each (7), S seconds of playing (5)
#include "patch/catalogue.h"
#include "tests/support/virtual_display.h"
#include "ui/background_picture.h"
#include "ui/font_configuration.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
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

enum class Kind {
    Editor,  // the editor's main window
    Minimal, // one label and one button
    Plain,   // the editor's background and pictures in QLabels, the pictures played by QMovies
};

constexpr std::array<const char*, 3> kKindNames{"editor", "minimal", "plain"};

QWidget* makeMinimalWindow()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Minimal window"));
    window->setFixedSize(kWindowSize);
    auto* label = new QLabel(QStringLiteral("Vornic Editor"), window);
    label->move(20, 20);
    auto* button = new QPushButton(QStringLiteral("Apply"), window);
    button->move(20, 60);
    return window;
}

// An animated picture the plain way: a QLabel playing a QMovie at the zoomed size, centred.
void addPlainPicture(QWidget* window, const QString& resource, QRect place)
{
    auto* label = new QLabel(window);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignCenter);
    auto* movie = new QMovie(resource, {}, label);
    movie->setCacheMode(QMovie::CacheAll);
    movie->jumpToFrame(0);
    movie->setScaledSize(movie->currentImage().size().scaled(place.size(), Qt::KeepAspectRatio));
    label->setMovie(movie);
    movie->start();
}

QWidget* makePlainWindow()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Plain window"));
    window->setFixedSize(kWindowSize);
    auto* background = new QLabel(window);
    background->setGeometry(QRect(QPoint(), kWindowSize));
    background->setPixmap(QPixmap::fromImage(VornicEditor::BackgroundPicture().at(kWindowSize, 1)));
    // The editor's title and preview pictures, where it shows them.
    addPlainPicture(window, QStringLiteral(":/MyForm/pictureBox3.Image"), {691, 108, 166, 87});
    addPlainPicture(window, QStringLiteral(":/MyForm/pictureBox2.Image"), {724, 387, 90, 73});
    return window;
}

QWidget* makeWindow(Kind kind)
{
    switch (kind) {
    case Kind::Editor:
        return new VornicEditor::MyForm;
    case Kind::Minimal:
        return makeMinimalWindow();
    case Kind::Plain:
        return makePlainWindow();
    }
    return nullptr;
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

// Calls back at the first expose event of a window: the display has mapped it.
class FirstExpose final : public QObject
{
public:
    explicit FirstExpose(std::function<void()> done) : done_(std::move(done)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !seen_ && watched->isWindowType()) {
            seen_ = true;
            done_();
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

// Prints "startup <microseconds from main() to the first painted frame> <the steady clock's
// microseconds when the window was mapped>": the steady clock is the system's monotonic one,
// the same in the parent, which read it before the exec.
int childStartup(Clock::time_point mainStarted, Kind kind)
{
    int argc = 1;
    char name[] = "bench_window";
    char* argv[] = {name, nullptr};
    // The editor starts as its main() does: its font configuration loads while Qt starts.
    std::optional<VornicEditor::FontConfigurationLoad> fonts;
    if (kind == Kind::Editor)
        fonts.emplace();
    QApplication app(argc, argv);
    if (fonts)
        fonts->wait();
    arm(app);
    std::optional<Clock::time_point> mapped;
    FirstExpose firstExpose([&] { mapped = Clock::now(); });
    app.installEventFilter(&firstExpose);
    std::unique_ptr<QWidget> window(makeWindow(kind));
    FirstPaint firstPaint([&] {
        const auto painted = Clock::now();
        const auto micros = [](Clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count();
        };
        std::printf("startup %.0f %.0f\n", micros(painted - mainStarted),
                    micros(mapped.value_or(painted).time_since_epoch()));
        std::fflush(stdout);
        QApplication::quit();
    });
    window->installEventFilter(&firstPaint);
    window->show();
    return QApplication::exec();
}

// Shows the window, lets it settle, then prints "idle <processor seconds per wall second>
// <paints per second> <peak KiB>" over the given seconds of the event loop running.
int childIdle(Kind kind, double seconds)
{
    int argc = 1;
    char name[] = "bench_window";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    arm(app);
    std::unique_ptr<QWidget> window(makeWindow(kind));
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
    std::vector<double> startupMs, mappedMs, processorShare, paintsPerSecond, peakMiB;
};

void sampleStartup(Samples& into, Kind kind)
{
    double micros = 0, mappedAt = 0;
    const double spawnedAt =
        std::chrono::duration<double, std::micro>(Clock::now().time_since_epoch()).count();
    const std::string out = runChild({"--child", "startup", kKindNames[std::size_t(kind)]});
    if (std::sscanf(out.c_str(), "startup %lf %lf", &micros, &mappedAt) == 2) {
        into.startupMs.push_back(micros / 1000);
        into.mappedMs.push_back((mappedAt - spawnedAt) / 1000);
    }
}

void sampleIdle(Samples& into, Kind kind, double seconds)
{
    double share = 0, paints = 0;
    long kib = 0;
    const std::string out =
        runChild({"--child", "idle", kKindNames[std::size_t(kind)], std::to_string(seconds)});
    if (std::sscanf(out.c_str(), "idle %lf %lf %ld", &share, &paints, &kib) == 3) {
        into.processorShare.push_back(share);
        into.paintsPerSecond.push_back(paints);
        into.peakMiB.push_back(double(kib) / 1024);
    }
}

// The X display the children show on: the one in DISPLAY, or a virtual one started for the
// run. Another platform named in QT_QPA_PLATFORM is left to Qt.
std::string chooseDisplay(pid_t& xvfb)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0)
        return platform;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
        return std::string("X display ") + display;
    const std::string started = VornicTest::startVirtualDisplay(xvfb);
    setenv("DISPLAY", started.c_str(), 1);
    return "virtual X display " + started + " (Xvfb, started for the run)";
}

const char* verdict(bool met)
{
    return met ? "met" : "missed";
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

    pid_t xvfb = 0;
    const std::string display = chooseDisplay(xvfb);
    std::printf("Main window (989 x 535) against a minimal window (one label, one button) and "
                "the plain way of showing its pictures, median of %d fresh processes each, on "
                "the %s\n",
                runs, display.c_str());
    std::fflush(stdout);

    std::array<Samples, 3> samples;
    const auto of = [&](Kind kind) -> Samples& { return samples[std::size_t(kind)]; };
    for (int i = 0; i < runs; ++i)
        for (Kind kind : {Kind::Editor, Kind::Minimal})
            sampleStartup(of(kind), kind);
    std::fprintf(stderr, "startup measured; now %d x 3 runs of %.0f s with the animations...\n",
                 runs, seconds + kSettleMilliseconds / 1000.0);
    for (int i = 0; i < runs; ++i)
        for (Kind kind : {Kind::Editor, Kind::Minimal, Kind::Plain})
            sampleIdle(of(kind), kind, seconds);
    VornicTest::stopProcess(xvfb);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    for (const Samples& kind : samples)
        if (kind.peakMiB.empty()) {
            std::fprintf(stderr, "bench_window: no samples\n");
            return 1;
        }
    if (of(Kind::Editor).startupMs.empty() || of(Kind::Minimal).startupMs.empty()) {
        std::fprintf(stderr, "bench_window: no samples\n");
        return 1;
    }

    const Samples &editor = of(Kind::Editor), &minimal = of(Kind::Minimal),
                  &plain = of(Kind::Plain);
    const double startupEditor = median(editor.startupMs);
    const double startupMinimal = median(minimal.startupMs);
    const double mappedEditor = median(editor.mappedMs);
    const double mappedMinimal = median(minimal.mappedMs);
    const double memEditor = median(editor.peakMiB), memMinimal = median(minimal.peakMiB);
    const double cpuEditor = median(editor.processorShare) * 100;
    const double cpuPlain = median(plain.processorShare) * 100;
    const double cpuRatio = cpuPlain > 0 ? cpuEditor / cpuPlain : 0;

    std::printf("\n%-40s %9s %9s %9s %13s  %s\n", "metric", "editor", "minimal", "plain",
                "editor is", "aim");
    std::printf("%-40s %9.1f %9.1f %9s %12.2fx  <= 1.2x of minimal: %s\n",
                "main() to first painted frame, ms", startupEditor, startupMinimal, "",
                startupEditor / startupMinimal, verdict(startupEditor <= 1.2 * startupMinimal));
    std::printf("%-40s %9.1f %9.1f %9s %12.2fx  <= 1.1x of minimal: %s\n",
                "exec to the window mapped, ms", mappedEditor, mappedMinimal, "",
                mappedEditor / mappedMinimal, verdict(mappedEditor <= 1.1 * mappedMinimal));
    std::printf("%-40s %9.1f %9.1f %9.1f %+9.1f MiB  <= minimal + 10 MiB: %s\n",
                "peak memory (max RSS), MiB", memEditor, memMinimal, median(plain.peakMiB),
                memEditor - memMinimal, verdict(memEditor - memMinimal <= 10));
    std::printf("%-40s %9.2f %9.2f %9.2f %12.2fx  <= 1.00x of plain: %s\n",
                "CPU while the pictures play, % of a core", cpuEditor,
                median(minimal.processorShare) * 100, cpuPlain, cpuRatio,
                verdict(cpuPlain > 0 && cpuEditor <= cpuPlain));
    std::printf("%-40s %9.2f %9s %9s %13s  <= 2%%: %s\n", "", cpuEditor, "", "", "",
                verdict(cpuEditor <= 2.0));
    std::printf("\npaint events per second while the pictures play: editor %.1f, plain %.1f\n",
                median(editor.paintsPerSecond), median(plain.paintsPerSecond));
    const auto range = [](const std::vector<double>& values) {
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        return std::make_pair(*low, *high);
    };
    for (const auto& [what, ofEditor, ofMinimal] :
         {std::tuple{"startup", &editor.startupMs, &minimal.startupMs},
          std::tuple{"exec to mapped", &editor.mappedMs, &minimal.mappedMs}}) {
        const auto [editorLow, editorHigh] = range(*ofEditor);
        const auto [minimalLow, minimalHigh] = range(*ofMinimal);
        std::printf("%s ms, editor min..max %.1f..%.1f, minimal %.1f..%.1f\n", what, editorLow,
                    editorHigh, minimalLow, minimalHigh);
    }
    return 0;
}

std::optional<Kind> kindNamed(const char* name)
{
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (std::strcmp(name, kKindNames[i]) == 0)
            return Kind(i);
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    const Clock::time_point mainStarted = Clock::now();
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
        const std::optional<Kind> kind = kindNamed(argv[3]);
        if (!kind)
            return 2;
        if (std::strcmp(argv[2], "startup") == 0)
            return childStartup(mainStarted, *kind);
        if (std::strcmp(argv[2], "idle") == 0 && argc >= 5)
            return childIdle(*kind, std::atof(argv[4]));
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
