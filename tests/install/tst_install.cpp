// Installs the build into a temporary DESTDIR, as a package build does, and checks what lands
// there: the files themselves, programs without a RUNPATH, manual pages that render without a
// warning, a completion that bash finds and that completes, and a menu entry, icons and
// AppStream metadata that their validators pass.
//
// With VORNIC_INSTALLED_ROOT set (to / after the Debian packages were installed), it checks
// the files installed there instead, and installs nothing; the manual pages may be compressed.
#include <QtTest>

namespace
{

// The default status equals no exit code the tests expect, so a program that never ran fails their
// comparisons, and err then holds the reason.
struct Outcome {
    int status = -1; // -1: the program did not start or did not finish by itself
    QString out;
    QString err;
};

Outcome run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Outcome outcome;
    // waitForFinished is false both for a program that could not start and for one still running
    // after two minutes. A crash counts as finished, so the exit status is asked as well.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        // The error text is taken before kill(), which would put its own error in its place.
        outcome.err = program + " did not finish normally: " + process.errorString();
        process.kill();
        // Waits for the killed process to go, since a QProcess must not be destroyed while its
        // program runs.
        process.waitForFinished();
        return outcome;
    }
    outcome.status = process.exitCode();
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

// Calls the completion as bash does on Tab: COMP_WORDS split at bash's word breaks (so
// "physics:1" comes as "physics" ":" "1"), the cursor in the last word, the installed
// program as the command typed.
const char* const kCompleteScript = R"(
source "$1"; shift
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_vornic_patch
printf '%s\n' "${COMPREPLY[@]}"
)";

// Each name is both a folder of the hicolor theme and, up to its x, the side in pixels that
// menuEntryIconsAndMetadata expects of the picture.
const QStringList kIconSizes{"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"};

// Width and height from a PNG file's header, or an empty size when it is no PNG.
QSize pngSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of "IHDR", then
    // width and height with 4 each.
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    // The quint8 casts keep a byte from 0x80 up from turning negative and filling the higher bits.
    // A side of 128 is stored as 00 00 00 80 and has to read as 128; 256 is 00 00 01 00, so 1 <<
    // 8.
    const auto bigEndian = [&head](int at) {
        return int(quint8(head[at])) << 24 | int(quint8(head[at + 1])) << 16 |
               int(quint8(head[at + 2])) << 8 | int(quint8(head[at + 3]));
    };
    return {bigEndian(16), bigEndian(20)};
}

// The pictures and map documents of sample/, as paths relative to it: the editor's data folder
// holds each of them.
QStringList sampleAssets()
{
    const QDir sample(QStringLiteral(VORNIC_SAMPLE_SOURCE));
    QStringList assets;
    // Without QDir::Hidden the walk leaves out dot files, and it gives the names in no set order,
    // so a caller that compares lists must sort.
    QDirIterator it(sample.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        assets << sample.relativeFilePath(it.next());
    return assets;
}

} // namespace

// Qt Test runs initTestCase first and skips the other slots when it fails, so each of them may
// count on root_ naming a filled tree.
class TestInstall final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installsTheProgramsPagesAndCompletion();
    void programsCarryNoRunpath_data();
    void programsCarryNoRunpath();
    void manualPagesRenderWithoutWarnings_data();
    void manualPagesRenderWithoutWarnings();
    void patchPageTellsEveryCommand();
    void bashCompletionLoadsByTheProgramsName();
    void bashCompletes_data();
    void bashCompletes();
    void editorAnswersWithoutADisplay_data();
    void editorAnswersWithoutADisplay();
    void menuEntryIconsAndMetadata();
    void dataFolderHoldsThePicturesAndMaps();

private:
    // Takes a path below /usr without a leading slash. With root_ empty, "bin/vornic-patch"
    // becomes "/usr/bin/vornic-patch".
    QString installed(const QString& path) const { return root_ + "/usr/" + path; }
    // A manual page as installed: compressed by a package build, plain from `make install`.
    QString manualPage(const QString& path) const
    {
        // When neither form exists the plain path comes back, so that a failing check has a name
        // to print.
        return QFileInfo::exists(installed(path) + ".gz") ? installed(path) + ".gz"
                                                          : installed(path);
    }

    // Made in either mode and deleted with all it holds when the test object goes. With
    // VORNIC_INSTALLED_ROOT set nothing is put in it.
    QTemporaryDir stage_;
    QString root_; // where /usr is: the stage, or the system's root
};

void TestInstall::initTestCase()
{
    root_ = qEnvironmentVariable("VORNIC_INSTALLED_ROOT");
    if (!root_.isEmpty()) {
        // Takes off a trailing slash, so that installed() can put "/usr/" after it: "/srv/root/"
        // becomes "/srv/root", and "/" stays "/" for the case below.
        root_ = QDir::cleanPath(root_ + "/.");
        if (root_ == "/")
            root_.clear(); // so that "/usr/..." does not read "//usr/..."
        return;
    }
    QVERIFY(stage_.isValid());
    root_ = stage_.path();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // CMake puts DESTDIR in front of every path it installs to. With the prefix /usr, files land
    // in the stage's usr/ while the install itself still takes /usr as their place.
    environment.insert("DESTDIR", stage_.path());
    const Outcome outcome = run(QStringLiteral(VORNIC_CMAKE),
                                {"--install", VORNIC_BUILD_DIR, "--prefix", "/usr"}, environment);
    // CMake may tell of a failure on either stream, so both are shown.
    QVERIFY2(outcome.status == 0, qPrintable(outcome.err + outcome.out));
}

void TestInstall::installsTheProgramsPagesAndCompletion()
{
    // Written without a leading slash, as relativeFilePath gives the names found in the stage.
    QStringList expected{"usr/bin/vornic-editor",
                         "usr/bin/vornic-patch",
                         "usr/share/applications/vornic-editor.desktop",
                         "usr/share/bash-completion/completions/vornic-patch",
                         "usr/share/man/man1/vornic-editor.1",
                         "usr/share/man/man1/vornic-patch.1",
                         "usr/share/metainfo/org.vornic.VornicEditor.metainfo.xml"};
    for (const QString& size : kIconSizes)
        expected << "usr/share/icons/hicolor/" + size + "/apps/vornic-editor.png";
    for (const QString& asset : sampleAssets())
        expected << "usr/share/vornic-editor/" + asset;
    // Both lists are sorted because the directory walk has no set order.
    expected.sort();
    // root_ is the stage only when initTestCase installed into it, and only there is every file
    // known to be ours.
    if (root_ == stage_.path()) {
        QStringList files;
        // Hidden entries are listed too, so a stray dot file in the install fails the comparison.
        QDirIterator it(stage_.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            // Directories are passed over, as expected names files alone.
            if (!entry.isDir())
                files << QDir(stage_.path()).relativeFilePath(entry.filePath());
        }
        files.sort();
        // Equality fails for a file too many as well as for a missing one.
        QCOMPARE(files, expected);
    } else {
        // The system holds other files too: each of ours must be there.
        for (const QString& file : expected) {
            // mid(4) drops "usr/", which both helpers put back:
            // "usr/share/man/man1/vornic-patch.1" is asked for as "share/man/man1/vornic-patch.1".
            // Manual pages go through manualPage because a package may hold them compressed.
            const QString path = file.startsWith("usr/share/man/") ? manualPage(file.mid(4))
                                                                   : installed(file.mid(4));
            QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        }
    }

    for (const char* program : {"bin/vornic-editor", "bin/vornic-patch"})
        QVERIFY2(QFileInfo(installed(program)).isExecutable(), program);
    // The installed program runs on its own, away from the build tree.
    const Outcome version = run(installed("bin/vornic-patch"), {"--version"});
    // A program that did not start leaves out empty, so this comparison catches that as well.
    QCOMPARE(version.out, QStringLiteral("vornic-patch " VORNIC_VERSION "\n"));

    QFile completion(installed("share/bash-completion/completions/vornic-patch"));
    QFile source(QStringLiteral(VORNIC_COMPLETION_SOURCE));
    // Both files must open before they are read: two that failed to open would read as equal,
    // empty contents.
    QVERIFY(completion.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
    QCOMPARE(completion.readAll(), source.readAll());
}

void TestInstall::programsCarryNoRunpath_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("vornic-editor") << "bin/vornic-editor";
    QTest::newRow("vornic-patch") << "bin/vornic-patch";
}

void TestInstall::programsCarryNoRunpath()
{
    QFETCH(QString, program);
    // readelf prints one line for each entry of the dynamic section: NEEDED for a library, RUNPATH
    // or RPATH for a search path stored in the program.
    const Outcome dynamic = run("readelf", {"--dynamic", installed(program)});
    QVERIFY2(dynamic.status == 0, qPrintable(dynamic.err));
    // A statically linked program has no RUNPATH either, so without this check the next one could
    // pass and prove nothing.
    QVERIFY2(dynamic.out.contains("(NEEDED)"), "not a dynamically linked program");
    // The two names are looked for apart, since "RUNPATH" does not contain "RPATH".
    QVERIFY2(!dynamic.out.contains("RUNPATH") && !dynamic.out.contains("RPATH"),
             qPrintable(dynamic.out));
}

void TestInstall::manualPagesRenderWithoutWarnings_data()
{
    // The page's path is the plain one; manualPage finds the compressed form when there is one.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("parts");  // what the rendered page must tell
    QTest::addColumn<QStringList>("absent"); // what it must not

    QTest::newRow("vornic-patch(1)") << "share/man/man1/vornic-patch.1"
                                     << QStringList{"vornic-patch list [--names]",
                                                    "vornic-patch bps -o OUT.bps",
                                                    "CRC32",
                                                    "characters:N",
                                                    "EXIT STATUS",
                                                    "vornic-editor(1)"}
                                     << QStringList{};
    // The page writes paths the way this system does, never with backslashes.
    QTest::newRow("vornic-editor(1)") << "share/man/man1/vornic-editor.1"
                                      << QStringList{"vornic-editor [QT-OPTION...] [ROM]",
                                                     "-platform",
                                                     "-style",
                                                     "share/vornic-editor",
                                                     "file.bin",
                                                     "ROM-journal",
                                                     "Success. Changes to ROM have been made",
                                                     "Ctrl+Z",
                                                     "Ctrl+Shift+Z",
                                                     "Ctrl+Y",
                                                     "Enter, Return, Space",
                                                     "two seconds",
                                                     "xdg-open(1)",
                                                     "--version",
                                                     "EXIT STATUS",
                                                     "Images/",
                                                     "Images/Rom Map.html",
                                                     "Debug/Images/",
                                                     "Debug/Images/Ram Map.html",
                                                     "working directory",
                                                     "vornic-patch(1)"}
                                      << QStringList{"Images\\", "backslash"};
}

void TestInstall::manualPagesRenderWithoutWarnings()
{
    QFETCH(QString, page);
    QFETCH(QStringList, parts);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Fixes the language and the character set, so that headings and messages do not change with
    // the tester's locale.
    environment.insert("LC_ALL", "C.UTF-8");
    environment.insert("MANWIDTH", "80");

    // With -l man reads the file it is given and does not search for a page by name, so a copy
    // installed elsewhere on the system cannot answer in its place.
    const Outcome rendered = run("man", {"--warnings", "-l", manualPage(page)}, environment);

    QCOMPARE(rendered.status, 0);
    // man can exit with 0 and still have printed formatter warnings, which come on this stream; so
    // it has to be empty.
    QCOMPARE(rendered.err, QString());
    // Line breaks and the padding of justified lines become single spaces, so a phrase is found
    // even where the page wraps it: "two" at a line's end and "seconds" on the next read "two
    // seconds".
    const QString text = rendered.out.simplified();
    for (const QString& part : parts)
        QVERIFY2(text.contains(part), qPrintable(part));
    QFETCH(QStringList, absent);
    for (const QString& part : absent)
        QVERIFY2(!text.contains(part), qPrintable(part));
}

// A command added to the program and not to its page shows here.
void TestInstall::patchPageTellsEveryCommand()
{
    const Outcome help = run(installed("bin/vornic-patch"), {"--help"});
    // Keeps what follows the "Commands:" line, up to the first blank line.
    const QString commands = help.out.section("\nCommands:\n", 1).section("\n\n", 0, 0);
    // A command's line has exactly two spaces, the lower-case name and a space. Lines indented
    // further do not match, and neither do options, which begin with a dash.
    static const QRegularExpression commandLine("^  ([a-z][a-z-]*) ",
                                                QRegularExpression::MultilineOption);
    QStringList words;
    for (const QRegularExpressionMatch& match : commandLine.globalMatch(commands))
        words << match.captured(1);
    // If the layout of the help changed, the list could come out empty and the loop below would
    // check nothing.
    QVERIFY2(words.size() >= 5, qPrintable(help.out));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    const Outcome page =
        run("man", {"-l", manualPage("share/man/man1/vornic-patch.1")}, environment);
    // The section ends at the next line that begins in the first column, which is the next
    // heading.
    const QString section =
        page.out.section("\nCOMMANDS\n", 1).section(QRegularExpression("\n\\S"), 0, 0);
    // Seven spaces are the indentation of the section's own text, so a name that only stands in a
    // deeper indented description does not count.
    for (const QString& word : words)
        QVERIFY2(QRegularExpression("^       " + word + "\\b", QRegularExpression::MultilineOption)
                     .match(section)
                     .hasMatch(),
                 qPrintable(word));
}

void TestInstall::bashCompletionLoadsByTheProgramsName()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // bash-completion looks in bash-completion/completions below each of these folders for a file
    // with the command's name.
    environment.insert("XDG_DATA_DIRS", stage_.path() + "/usr/share");
    // The tester's own startup files are kept out, so only the sourced framework can load the
    // completion. The steps are joined by &&, so one that fails gives a status other than 0;
    // complete -p fails when nothing is registered for the name.
    const Outcome outcome = run("bash",
                                {"--norc", "--noprofile", "-c",
                                 "source /usr/share/bash-completion/bash_completion && "
                                 "__load_completion vornic-patch && complete -p vornic-patch"},
                                environment);
    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    QCOMPARE(outcome.out, QString("complete -F _vornic_patch vornic-patch\n"));
}

void TestInstall::bashCompletes_data()
{
    // The replies are compared in order, so each row fixes the order of the offers too.
    QTest::addColumn<QStringList>("words"); // after the program's name, the last one at the cursor
    QTest::addColumn<QStringList>("replies");

    // Bash inserts what the replies share, "apply", and offers the two to go on with.
    QTest::newRow("a command's start")
        << QStringList{"ap"} << QStringList{"apply", "apply-ips", "apply-bps"};
    QTest::newRow("a command's whole start") << QStringList{"li"} << QStringList{"list"};
    // An empty word at the cursor matches everything that may stand there.
    QTest::newRow("every command")
        << QStringList{""}
        << QStringList{"list", "show", "info",    "apply", "apply-ips", "apply-bps", "ips",
                       "bps",  "diff", "recover", "help",  "--help",    "--version"};
    // Outside quotes the typed word still has its backslash, and the reply must carry the
    // backslashes as well, because bash puts it into the line as it is.
    QTest::newRow("an entry name's start")
        << QStringList{"apply", "Brom\\ I"} << QStringList{"Brom\\ Invinsibelity"};
    QTest::newRow("an entry name in other case")
        << QStringList{"apply", "animal"} << QStringList{"Animal\\ Jump\\ Height"};
    // The open quote stays in the line, so spaces and parentheses come without backslashes here.
    QTest::newRow("an entry name inside quotes")
        << QStringList{"apply", "\"Lives"} << QStringList{"Lives (Start With)"};
    // Parentheses are escaped too, as bash would otherwise read them as syntax.
    QTest::newRow("names that share a start")
        << QStringList{"ips", "-o", "out.ips", "Brom"}
        << QStringList{"Brom\\ Invinsibelity", "Brom\\ \\(Jump\\ Height\\)",
                       "Brom\\ Jump\\ Multiple\\ Times\\ in\\ mid\\ air."};
    // Bash has split at the colon, so the cursor's word is the colon and only what follows it may
    // be offered; "physics:0" would double the name. In the next row the word is not split yet,
    // and whole names come.
    QTest::newRow("a position after the colon")
        << QStringList{"apply", "physics", ":"} << QStringList{"0", "1", "2"};
    QTest::newRow("a list's name")
        << QStringList{"apply", "phys"} << QStringList{"physics:0", "physics:1", "physics:2"};
    // After physics:1 a value is due, which the completion cannot know.
    QTest::newRow("nothing for a value")
        << QStringList{"apply", "physics", ":", "1", ""} << QStringList{};
    // The options and their file names are not counted among the pairs: physics:1 with the value 2
    // is one whole pair, so the word at the cursor begins the next entry.
    QTest::newRow("the second pair's entry, after options")
        << QStringList{"bps", "--rom", "game.bin", "physics", ":",
                       "1",   "2",     "-o",       "out.bps", "Kill"}
        << QStringList{"Kill\\ Enemies\\ on\\ Contact"};
    QTest::newRow("a command's options")
        << QStringList{"apply", "--"}
        << QStringList{"--rom", "--output", "--dry-run", "--undo-ips", "--help"};
    // show takes no values, so an entry follows directly on an entry.
    QTest::newRow("entry names alone for show")
        << QStringList{"show", "physics:0", "phys"}
        << QStringList{"physics:0", "physics:1", "physics:2"};
    QTest::newRow("an option's full name") << QStringList{"bps", "--o"} << QStringList{"--output"};
    QTest::newRow("recover's options") << QStringList{"recover", "--d"} << QStringList{"--discard"};
    QTest::newRow("commands after help") << QStringList{"help", "b"} << QStringList{"bps"};
    QTest::newRow("diff's formats")
        << QStringList{"diff", "--format", ""} << QStringList{"ips", "bps", "ups"};
    // Options are still offered after a file name.
    QTest::newRow("diff's options")
        << QStringList{"diff", "a.bin", "--f"} << QStringList{"--format"};
}

void TestInstall::bashCompletes()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, replies);
    const QString completion = installed("share/bash-completion/completions/vornic-patch");

    // The "bash" after the script becomes $0 and the completion's path $1, which the script
    // sources and shifts away. The installed program is then the first of COMP_WORDS, and the
    // row's words follow it.
    const Outcome outcome =
        run("bash", QStringList{"--norc", "--noprofile", "-c", kCompleteScript, "bash", completion,
                                installed("bin/vornic-patch")} +
                        words);

    QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    // Anything printed on this stream would land in the middle of the line being typed when Tab is
    // pressed.
    QCOMPARE(outcome.err, QString());
    // With no replies printf still prints one empty line; skipping empty parts turns that into the
    // empty list.
    QCOMPARE(outcome.out.split('\n', Qt::SkipEmptyParts), replies);
}

void TestInstall::editorAnswersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // its start
    QTest::addColumn<QString>("err");

    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << QString("vornic-editor " VORNIC_VERSION "\n") << QString();
    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << "Usage: vornic-editor [QT-OPTION...] [ROM]\n"
                            << QString();
    // A refused command line exits with 2 and tells why on the error stream, leaving standard
    // output empty.
    QTest::newRow("an unknown option")
        << QStringList{"--rom", "game.bin"} << 2 << QString()
        << "vornic-editor: unknown option --rom (see vornic-editor --help)\n";
}

// Where there is no display at all, Qt would abort at its start: these answer before it.
void TestInstall::editorAnswersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well: a test run that sets it to "offscreen" would let Qt start
    // without a display and hide the failure this looks for.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);

    const Outcome outcome = run(installed("bin/vornic-editor"), arguments, environment);

    QCOMPARE(outcome.status, status);
    QVERIFY2(outcome.out.startsWith(out), qPrintable(outcome.out));
    // Every text starts with the empty string, so the line above proves nothing when no output is
    // expected; this one demands that there is none.
    QVERIFY(out.isEmpty() == outcome.out.isEmpty());
    QCOMPARE(outcome.err, err);
}

void TestInstall::menuEntryIconsAndMetadata()
{
    const QString entry = installed("share/applications/vornic-editor.desktop");
    const Outcome desktop = run("desktop-file-validate", {entry});
    QVERIFY2(desktop.status == 0 && !desktop.out.contains("error"),
             qPrintable(desktop.out + desktop.err));
    // A desktop entry is close enough to an INI file for QSettings to read its group and keys.
    QSettings settings(entry, QSettings::IniFormat);
    settings.beginGroup("Desktop Entry");
    // The file a file manager opens it on comes as the ROM argument.
    QCOMPARE(settings.value("Exec").toString(), QString("vornic-editor %f"));
    QCOMPARE(settings.value("Icon").toString(), QString("vornic-editor"));

    for (const QString& size : kIconSizes) {
        const QString icon = installed("share/icons/hicolor/" + size + "/apps/vornic-editor.png");
        // "48x48" gives 48, the part before the x.
        const int side = size.section('x', 0, 0).toInt();
        // For a missing file or one that is no PNG pngSize gives QSize(), whose sides are -1, so
        // that fails here too.
        QCOMPARE(pngSize(icon), QSize(side, side));
    }

    const QString metainfo = installed("share/metainfo/org.vornic.VornicEditor.metainfo.xml");
    // With --no-net the result does not hang on a network connection or on other sites being up.
    const Outcome appstream = run("appstreamcli", {"validate", "--no-net", metainfo});
    QVERIFY2(appstream.status == 0, qPrintable(appstream.out + appstream.err));
    QFile metadata(metainfo);
    QVERIFY(metadata.open(QIODevice::ReadOnly));
    const QByteArray described = metadata.readAll();
    // The id has to be the desktop entry's file name, since software centers tie the metadata to
    // the menu entry by it.
    QVERIFY(
        described.contains("<launchable type=\"desktop-id\">vornic-editor.desktop</launchable>"));
    QVERIFY(described.contains("<project_license>MIT</project_license>"));
}

// The editor finds them there when the ROM's folder has none: byte for byte the sample's.
void TestInstall::dataFolderHoldsThePicturesAndMaps()
{
    const QStringList assets = sampleAssets();
    // An empty or wrong sample folder would leave the loop nothing to compare, so two files known
    // to belong there are asked for first.
    QVERIFY(assets.contains("Images/Rom Map.html") && assets.contains("Debug/Images/Ram Map.html"));
    for (const QString& asset : assets) {
        QFile installedCopy(installed("share/vornic-editor/" + asset));
        QFile source(QStringLiteral(VORNIC_SAMPLE_SOURCE) + '/' + asset);
        QVERIFY2(installedCopy.open(QIODevice::ReadOnly), qPrintable(installedCopy.fileName()));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // QVERIFY2 names the asset that differs, where QCOMPARE would print the bytes of a
        // picture.
        QVERIFY2(installedCopy.readAll() == source.readAll(), qPrintable(asset));
    }
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
