// Where no display can be opened the editor says so in one line and ends with status 1, before
// Qt would abort; offscreen and other platforms are left to Qt.
#include "ui/display_check.h"

#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using VornicEditor::DisplayChoice;
using VornicEditor::missingDisplay;

namespace
{

// A socket that takes connections at path, as a Wayland compositor's does, for as long as it
// lives.
class ListeningSocket final
{
public:
    // Each step that fails leaves fd_ at -1 instead of reporting, so a caller has to ask
    // listening() before relying on the socket.
    explicit ListeningSocket(const QString& path) : path_(path.toLocal8Bit())
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path must leave room for a terminating zero: where sun_path holds 108 bytes, as on
        // Linux, 107 is the longest that passes. The zero itself comes from address{}, as the copy
        // below brings only the characters.
        if (path_.size() >= int(sizeof address.sun_path))
            return;
        std::copy(path_.begin(), path_.end(), address.sun_path);
        // With SOCK_CLOEXEC no program started meanwhile inherits the descriptor and keeps the
        // socket open after this object has closed it.
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Nothing here calls accept(): a client's connect succeeds as soon as it is queued in the
        // backlog of 4, so the code under test can connect from the same thread without blocking.
        if (fd_ >= 0 && (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                         listen(fd_, 4) != 0)) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~ListeningSocket()
    {
        if (fd_ >= 0) {
            close(fd_);
            // Closing a Unix socket leaves its file behind, and bind refuses a path that exists.
            // Without this, the second row with a compositor could not listen on wayland-0 again.
            unlink(path_.constData());
        }
    }
    // A copy would close the same descriptor twice and remove the file under the socket still in
    // use.
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    bool listening() const { return fd_ >= 0; }

private:
    QByteArray path_;
    int fd_ = -1;
};

// Turns a table cell into an option: "-" becomes nullopt, "offscreen" a string holding it. An
// empty cell would count as an option given with an empty value, which is why absence has a mark
// of its own.
std::optional<std::string> given(const QString& option)
{
    return option == "-" ? std::nullopt : std::optional(option.toStdString());
}

} // namespace

class TestDisplayCheck final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void platformAndDisplay_data();
    void platformAndDisplay();
    void editorWithoutDisplaySaysSoAndEnds_data();
    void editorWithoutDisplaySaysSoAndEnds();
    void editorTakesQtsPlatformOption();

private:
    // The variables the check reads, as each row sets them; unset when empty.
    void setEnvironment(const QString& platform, const QString& display);

    QTemporaryDir runtime_; // no Wayland compositor's socket in it
    // Taken when the test object is constructed, before any row changes the environment; cleanup()
    // restores from it.
    QProcessEnvironment saved_ = QProcessEnvironment::systemEnvironment();
};

void TestDisplayCheck::initTestCase()
{
    QVERIFY(runtime_.isValid());
}

// Qt Test runs this after every test function and every data row, failed ones included. The editor
// tests build on the process environment, so a row's values left behind would reach the editor
// they start.
void TestDisplayCheck::cleanup()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        if (saved_.contains(name))
            qputenv(name, saved_.value(name).toLocal8Bit());
        else
            qunsetenv(name);
}

// An empty string means unset here, not set to nothing, so a row cannot ask for a variable that
// exists with an empty value.
void TestDisplayCheck::setEnvironment(const QString& platform, const QString& display)
{
    // Only the first element names std::pair; the second is converted to the type deduced from it.
    for (const auto& [name, value] : {std::pair{"QT_QPA_PLATFORM", platform}, {"DISPLAY", display}})
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    // WAYLAND_DISPLAY may hold an absolute path, which would lead past XDG_RUNTIME_DIR to the
    // compositor of the session running the tests. Unset, the name falls back to wayland-0 in the
    // directory set below.
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("WAYLAND_SOCKET");
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
}

void TestDisplayCheck::platformAndDisplay_data()
{
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, empty: unset
    QTest::addColumn<QString>("display");  // DISPLAY, empty: unset
    QTest::addColumn<QString>("missing");  // what missingDisplay() says
    // What Qt's -platform and -display options say on the command line: "-" when not given.
    QTest::addColumn<QString>("platformOption");
    QTest::addColumn<QString>("displayOption");
    QTest::addColumn<bool>("compositor"); // a compositor listens on $XDG_RUNTIME_DIR/wayland-0

    // X display 999 answers nowhere: no X server listens on it.
    QTest::newRow("offscreen needs no display") << "offscreen"
                                                << ""
                                                << ""
                                                << "-"
                                                << "-" << false;
    // DISPLAY is set but dead, and still nothing is reported: the platform decides whether the
    // display matters at all.
    QTest::newRow("offscreen with a dead display") << "offscreen"
                                                   << ":999"
                                                   << ""
                                                   << "-"
                                                   << "-" << false;
    QTest::newRow("another platform is Qt's to check") << "vnc:size=800x600"
                                                       << ""
                                                       << ""
                                                       << "-"
                                                       << "-" << false;
    QTest::newRow("X11 without DISPLAY") << "xcb"
                                         << ""
                                         << "no display could be opened (DISPLAY is not set)"
                                         << "-"
                                         << "-" << false;
    QTest::newRow("X11 on a dead display")
        << "xcb"
        << ":999"
        << "no display could be opened (the X display :999 does not answer)"
        << "-"
        << "-" << false;
    // With no platform named both kinds are tried, and the message joins both reasons.
    QTest::newRow("Qt's choice, neither X11 nor Wayland")
        << ""
        << ""
        << "no display could be opened (DISPLAY is not set, and no Wayland compositor answers)"
        << "-"
        << "-" << false;
    // The platform is a list in order of preference. The reason for X comes first in the message
    // even though wayland comes first in the list.
    QTest::newRow("Wayland, then X11 on a dead display")
        << "wayland;xcb"
        << ":999"
        << "no display could be opened (the X display :999 does not answer, and no Wayland "
           "compositor answers)"
        << "-"
        << "-" << false;
    // The dead X display must not appear in the message, as xcb was not asked for.
    QTest::newRow("Wayland alone") << "wayland"
                                   << ":999"
                                   << "no display could be opened (no Wayland compositor answers)"
                                   << "-"
                                   << "-" << false;
    QTest::newRow("no X, a compositor on wayland-0") << ""
                                                     << ""
                                                     << ""
                                                     << "-"
                                                     << "-" << true;
    QTest::newRow("Wayland asked for, a compositor on wayland-0") << "wayland"
                                                                  << ":999"
                                                                  << ""
                                                                  << "-"
                                                                  << "-" << true;
    // The variable alone would give "DISPLAY is not set"; the empty result shows that the option
    // replaced it. The next row turns the two round.
    QTest::newRow("-platform offscreen over QT_QPA_PLATFORM=xcb") << "xcb"
                                                                  << ""
                                                                  << ""
                                                                  << "offscreen"
                                                                  << "-" << false;
    QTest::newRow("-platform xcb over QT_QPA_PLATFORM=offscreen")
        << "offscreen"
        << ""
        << "no display could be opened (DISPLAY is not set)"
        << "xcb"
        << "-" << false;
    // Both displays are dead, so the number in the message tells which one was tried: :999 from
    // the option, not :998 from the variable.
    QTest::newRow("-display over DISPLAY")
        << "xcb"
        << ":998"
        << "no display could be opened (the X display :999 does not answer)"
        << "-"
        << ":999" << false;
}

void TestDisplayCheck::platformAndDisplay()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, missing);
    QFETCH(QString, platformOption);
    QFETCH(QString, displayOption);
    QFETCH(bool, compositor);
    setEnvironment(platform, display);
    // Declared outside the if so that the socket lives until the function returns, through the
    // call to missingDisplay().
    std::optional<ListeningSocket> wayland;
    if (compositor) {
        wayland.emplace(runtime_.filePath("wayland-0"));
        // Stops a socket that could not be set up from looking like a wrong answer of
        // missingDisplay().
        QVERIFY(wayland->listening());
    }
    QCOMPARE(QString::fromStdString(
                 missingDisplay(DisplayChoice{given(platformOption), given(displayOption)})),
             missing);
}

// Both rows fail for the same reason; only the advice after the semicolon depends on where the
// program lies.
void TestDisplayCheck::editorWithoutDisplaySaysSoAndEnds_data()
{
    QTest::addColumn<bool>("installed"); // a copy outside any build folder, as a package has it
    QTest::addColumn<QString>("advice");
    QTest::newRow("from the build folder")
        << false
        << "`make run` in the source folder starts the editor on a virtual display of its "
           "own.";
    QTest::newRow("installed") << true
                               << "start it from a desktop session, or name the display to open "
                                  "with -display or DISPLAY.";
}

void TestDisplayCheck::editorWithoutDisplaySaysSoAndEnds()
{
    QFETCH(bool, installed);
    QFETCH(QString, advice);
    QString program = QStringLiteral(VORNIC_EDITOR_PATH);
    if (installed) {
        QVERIFY(QDir(runtime_.path()).mkpath("usr/bin"));
        const QString copy = runtime_.filePath("usr/bin/vornic-editor");
        // QFile::copy carries the permissions over, so the copy can be executed. It does not
        // overwrite, which is enough as only one row makes the copy.
        QVERIFY(QFile::copy(program, copy));
        program = copy;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without a platform named, the editor has to try X11 and Wayland both, hence the two reasons
    // expected below.
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("DISPLAY", ":999");
    environment.insert("XDG_RUNTIME_DIR", runtime_.path());
    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.setWorkingDirectory(runtime_.path());
    editor.start(program, {});
    QVERIFY2(editor.waitForFinished(30000), "the editor did not end");
    // Checked before the exit code, which means something only after a normal exit; an abort
    // inside Qt would show here as CrashExit.
    QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.exitCode(), 1);
    QCOMPARE(editor.readAllStandardOutput(), QByteArray());
    const QString said = QString::fromLocal8Bit(editor.readAllStandardError());
    // Compares the whole of standard error, so an additional line from Qt or a missing newline
    // fails as well.
    QCOMPARE(said, "vornic-editor: no display could be opened (the X display :999 does not "
                   "answer, and no Wayland compositor answers); " +
                       advice + '\n');
}

// Qt's own options reach Qt, and the check before it reads them: with -platform offscreen the
// editor starts, on a display that does not answer, and stays until it is ended.
void TestDisplayCheck::editorTakesQtsPlatformOption()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // By the environment alone the editor would end with status 1, as in the test above, so
    // staying alive proves that the option was read.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", ":999");
    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.setWorkingDirectory(runtime_.path());
    editor.start(QStringLiteral(VORNIC_EDITOR_PATH), {"-platform", "offscreen", "-style=Fusion"});
    QVERIFY(editor.waitForStarted(30000));
    // Here the timeout is the success: after three seconds the editor must still be running.
    QVERIFY2(!editor.waitForFinished(3000), editor.readAllStandardError().constData());
    // On Unix this sends SIGTERM, which may count as a crash, so only the end is awaited and the
    // exit status is not compared.
    editor.terminate();
    QVERIFY(editor.waitForFinished(30000));
    QCOMPARE(editor.readAllStandardError(), QByteArray());
}

// The guiless main creates a QCoreApplication, which loads no platform plugin, so the test itself
// runs without a display and is unaffected by the QT_QPA_PLATFORM it sets.
QTEST_GUILESS_MAIN(TestDisplayCheck)
#include "tst_display_check.moc"
