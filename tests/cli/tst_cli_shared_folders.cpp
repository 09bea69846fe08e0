// What another local user can do with links in a shared folder, seen from outside as a script
// sees it: the ROM reached through their link, at any name of its path, is refused by every
// command that opens it, naming the link; the user's own link and one of the folder's owner
// lead to the ROM as the system would let them.
#include "tests/support/cli_runner.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/second_user.h"

#include <QtTest>

using VornicTest::readFile;
using VornicTest::runTool;
using VornicTest::ToolOutcome;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

class TestCliSharedFolders final : public QObject
{
    Q_OBJECT

private slots:
    void romThroughLinks_data();
    void romThroughLinks();
};

void TestCliSharedFolders::romThroughLinks_data()
{
    QTest::addColumn<QString>("step");        // what the second user, or the user, does first
    QTest::addColumn<QStringList>("command"); // %1: the path to the ROM
    QTest::addColumn<QString>("rom");
    QTest::addColumn<QString>("refusal"); // part of the message; empty when the command works

    const QString ownLink = "other: ln -s ../private/file.bin shared/file.bin";
    const QString folderLink = "other: ln -s ../private shared/dir";
    const QString isTheirLink = "/shared/file.bin is a symbolic link of the user 1001 in the "
                                "shared folder ";
    const QStringList apply{"apply", "--rom", "%1", "characters:0", "5"};
    QTest::newRow("apply through another user's link to the ROM")
        << ownLink << apply << "shared/file.bin" << isTheirLink;
    QTest::newRow("apply through another user's link to the ROM's folder")
        << folderLink << apply << "shared/dir/file.bin"
        << "/shared/dir is a symbolic link of the user 1001";
    QTest::newRow("a dry run through it")
        << ownLink << QStringList{"apply", "--dry-run", "--rom", "%1", "characters:0", "5"}
        << "shared/file.bin" << isTheirLink;
    QTest::newRow("show through it")
        << ownLink << QStringList{"show", "--rom", "%1", "characters:0"} << "shared/file.bin"
        << isTheirLink;
    QTest::newRow("bps from it") << folderLink
                                 << QStringList{"bps", "-o",           "out.bps", "--rom",
                                                "%1",  "characters:0", "5"}
                                 << "shared/dir/file.bin"
                                 << "/shared/dir is a symbolic link of the user 1001";
    QTest::newRow("apply-ips through it")
        << ownLink << QStringList{"apply-ips", "--rom", "%1", "p.ips"} << "shared/file.bin"
        << isTheirLink;
    QTest::newRow("recover through it")
        << ownLink << QStringList{"recover", "--rom", "%1"} << "shared/file.bin" << isTheirLink;
    // Followed without end, it would hang every command that opens the ROM.
    QTest::newRow("a link that leads to itself")
        << "me: ln -s loop.bin shared/loop.bin" << apply << "shared/loop.bin"
        << "Too many levels of symbolic links";
    QTest::newRow("the user's own link")
        << "me: ln -s ../private shared/dir" << apply << "shared/dir/file.bin"
        << "";
    QTest::newRow("a link of the shared folder's owner")
        << "other: mkdir -m 1777 shared/theirs && ln -s ../../private shared/theirs/dir" << apply
        << "shared/theirs/dir/file.bin"
        << "";
}

void TestCliSharedFolders::romThroughLinks()
{
#ifndef Q_OS_UNIX
    QSKIP("links and owners are made here with POSIX calls");
#else
    QFETCH(QString, step);
    QFETCH(QStringList, command);
    QFETCH(QString, rom);
    QFETCH(QString, refusal);
    WorkingDirectory dir;
    const QByteArray blankRom(VornicTest::kImageSize, '\0');
    QCOMPARE(VornicTest::letTheSecondUserIn(), QString());
    QVERIFY(QDir().mkpath("private") && QDir().mkpath("shared"));
    QCOMPARE(VornicTest::shellFailure("chmod 1777 shared", false), QString());
    writeFile("private/file.bin", blankRom);
    writeFile("p.ips", QByteArray("PATCH\x00\x00\x10\x00\x01"
                                  "AEOF",
                                  14));
    const bool other = step.startsWith("other: ");
    QCOMPARE(VornicTest::shellFailure(step.mid(step.indexOf(": ") + 2), other), QString());

    const ToolOutcome outcome = runTool(command.replaceInStrings("%1", rom));

    QVERIFY2(outcome.status == (refusal.isEmpty() ? 0 : 1), qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains(refusal), qPrintable(outcome.err));
    QCOMPARE(*readFile("private/file.bin") == blankRom, !refusal.isEmpty());
    QVERIFY(!QFileInfo::exists("out.bps"));
    QVERIFY(!QFileInfo::exists("private/file.bin-journal"));
#endif
}

QTEST_GUILESS_MAIN(TestCliSharedFolders)
#include "tst_cli_shared_folders.moc"
