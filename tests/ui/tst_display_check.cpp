// Where no display can be opened the editor says so in one line and ends with status 1, before
// Qt would abort; offscreen and other platforms are left to Qt.
#include "ui/display_check.h"

#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

using VornicEditor::missingDisplay;

class TestDisplayCheck final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void platformAndDisplay_data();
    void platformAndDisplay();
    void editorWithoutDisplaySaysSoAndEnds();

private:
    // The variables the check reads, as each row sets them; unset when empty.
    void setEnvironment(const QString& platform, const QString& display);

    QTemporaryDir runtime_; // no Wayland compositor's socket in it
    QProcessEnvironment saved_ = QProcessEnvironment::systemEnvironment();
};

void TestDisplayCheck::initTestCase()
{
    QVERIFY(runtime_.isValid());
}

void TestDisplayCheck::cleanup()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        if (saved_.contains(name))
            qputenv(name, saved_.value(name).toLocal8Bit());
        else
            qunsetenv(name);
}

void TestDisplayCheck::setEnvironment(const QString& platform, const QString& display)
{
    for (const auto& [name, value] : {std::pair{"QT_QPA_PLATFORM", platform}, {"DISPLAY", display}})
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("WAYLAND_SOCKET");
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
}

void TestDisplayCheck::platformAndDisplay_data()
{
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, empty: unset
    QTest::addColumn<QString>("display");  // DISPLAY, empty: unset
    QTest::addColumn<QString>("missing");  // what missingDisplay() says

    // X display 999 answers nowhere: no X server listens on it.
    QTest::newRow("offscreen needs no display") << "offscreen"
                                                << ""
                                                << "";
    QTest::newRow("offscreen with a dead display") << "offscreen"
                                                   << ":999"
                                                   << "";
    QTest::newRow("another platform is Qt's to check") << "vnc:size=800x600"
                                                       << ""
                                                       << "";
    QTest::newRow("X11 without DISPLAY") << "xcb"
                                         << ""
                                         << "no display could be opened (DISPLAY is not set)";
    QTest::newRow("X11 on a dead display")
        << "xcb"
        << ":999"
        << "no display could be opened (the X display :999 does not answer)";
    QTest::newRow("Qt's choice, neither X11 nor Wayland")
        << ""
        << ""
        << "no display could be opened (DISPLAY is not set, and no Wayland compositor answers)";
    QTest::newRow("Wayland, then X11 on a dead display")
        << "wayland;xcb"
        << ":999"
        << "no display could be opened (the X display :999 does not answer, and no Wayland "
           "compositor answers)";
    QTest::newRow("Wayland alone") << "wayland"
                                   << ":999"
                                   << "no display could be opened (no Wayland compositor answers)";
}

void TestDisplayCheck::platformAndDisplay()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, missing);
    setEnvironment(platform, display);
    QCOMPARE(QString::fromStdString(missingDisplay()), missing);
}

void TestDisplayCheck::editorWithoutDisplaySaysSoAndEnds()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("DISPLAY", ":999");
    environment.insert("XDG_RUNTIME_DIR", runtime_.path());
    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.setWorkingDirectory(runtime_.path());
    editor.start(QStringLiteral(VORNIC_EDITOR_PATH), {});
    QVERIFY2(editor.waitForFinished(30000), "the editor did not end");
    QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.exitCode(), 1);
    QCOMPARE(editor.readAllStandardOutput(), QByteArray());
    const QString said = QString::fromLocal8Bit(editor.readAllStandardError());
    QCOMPARE(said, "vornic-editor: no display could be opened (the X display :999 does not "
                   "answer, and no Wayland compositor answers); `make run` in the source folder "
                   "starts the editor on a virtual display of its own.\n");
}

QTEST_GUILESS_MAIN(TestDisplayCheck)
#include "tst_display_check.moc"
