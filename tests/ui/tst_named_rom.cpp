// The editor opened on a ROM by name (vornic-editor ROM), driven as a user would: every read
// and write goes to that file, the pictures and map documents come from its folder, messages
// and tooltips name it by its full path, and file.bin in the working directory is never touched.
#include "tests/support/recording_shell.h"
#include "tests/support/rom_fixture.h"
#include "tests/support/window_driver.h"
#include "ui/main_window.h"
#include "ui/zoom_picture.h"

#include <QtTest>

#include <QListWidget>
#include <QMessageBox>

using namespace VornicEditor;
using VornicTest::click;
using VornicTest::clickRow;
using VornicTest::control;
using VornicTest::errorMessage;
using VornicTest::kFill;
using VornicTest::kImageSize;
using VornicTest::readFile;
using VornicTest::RecordingShell;
using VornicTest::rowTooltip;
using VornicTest::tooltipAt;
using VornicTest::typeValue;
using VornicTest::WorkingDirectory;
using VornicTest::writeFile;

namespace
{

// A folder of its own with spaces and parentheses in its names, as ROMs are named.
const QString kRomFolder = "ROMs/Vornic (v1.1)";
const QString kRom = kRomFolder + "/Vornic (v1.1).bin";
constexpr int kAnimalJumpHeight = 0x3FBA14;

QByteArray namedRom()
{
    QByteArray rom(kImageSize, kFill);
    rom[kAnimalJumpHeight] = char(200);
    return rom;
}

// A ROM as messages name it.
QString fullPath(const QString& rom)
{
    return QDir::toNativeSeparators(QFileInfo(rom).absoluteFilePath());
}

QString applyTooltip(QWidget& window)
{
    QWidget* apply = control(window, "button13");
    return tooltipAt(apply, apply->rect().center());
}

} // namespace

class TestNamedRom final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readsAndWritesGoToTheNamedRom();
    void picturesAndDocumentsComeFromItsFolder();
    void dataFolderServesWhatItsFolderLacks_data();
    void dataFolderServesWhatItsFolderLacks();
    void romThatCannotBeUsedIsToldWhenUsed_data();
    void romThatCannotBeUsedIsToldWhenUsed();

private:
    void openOn(const QString& rom, const QString& dataFolder = {});

    std::unique_ptr<WorkingDirectory> dir_;
    std::unique_ptr<RecordingShell> shell_;
    std::unique_ptr<MyForm> window_;
};

void TestNamedRom::init()
{
    dir_ = std::make_unique<WorkingDirectory>();
    // Everything the editor would use without a ROM named, each a trap for a wrong lookup.
    writeFile("file.bin", QByteArray(kImageSize, kFill));
    QDir().mkpath("Images/UI");
    QDir().mkpath("Debug/Images");
    QVERIFY(QFile::copy(":/MyForm/pictureBox2.Image", "Images/UI/Life_Baloon_Red.gif"));
    writeFile("Images/Rom Map.html", "<html></html>");
    writeFile("Debug/Images/Ram Map.html", "<html></html>");

    QVERIFY(QDir().mkpath(kRomFolder + "/Images/UI"));
    QVERIFY(QDir().mkpath(kRomFolder + "/Debug/Images"));
    writeFile(kRom, namedRom());
    shell_ = std::make_unique<RecordingShell>();
}

void TestNamedRom::cleanup()
{
    QApplication::closeAllWindows();
    window_.reset();
    shell_.reset();
    dir_.reset();
}

void TestNamedRom::openOn(const QString& rom, const QString& dataFolder)
{
    Workspace workspace = Workspace::forRom(rom.toStdString());
    workspace.dataFolder = dataFolder;
    window_ = std::make_unique<MyForm>(*shell_, workspace);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestNamedRom::readsAndWritesGoToTheNamedRom()
{
    openOn(kRom);
    click(*window_, "button6");
    auto* physics = control<QListWidget>(*window_, "listBox2");
    QCOMPARE(rowTooltip(physics, 2),
             "Animal Jump Height\n0x3FBA14  C8  200: Apply writes 200 as one byte");
    clickRow(physics, 2);
    typeValue(*window_, "7");
    QVERIFY2(applyTooltip(*window_).startsWith("Apply would write to " + fullPath(kRom) +
                                               ":\n0x3FBA14: 200 → 7\n"),
             qPrintable(applyTooltip(*window_)));

    click(*window_, "button13");
    QByteArray expected = namedRom();
    expected[kAnimalJumpHeight] = 7;
    QCOMPARE(*readFile(kRom), expected);
    QVERIFY(!errorMessage(*window_));

    window_->activateWindow(); // from the confirmation window, as the user would
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(*readFile(kRom), namedRom());
    QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(*readFile(kRom), expected);

    QCOMPARE(*readFile("file.bin"), QByteArray(kImageSize, kFill));
    QCOMPARE(QDir(kRomFolder).entryList(QDir::Files), QStringList{"Vornic (v1.1).bin"});
    QVERIFY(!errorMessage(*window_));
}

void TestNamedRom::picturesAndDocumentsComeFromItsFolder()
{
    const QString folder = QDir(kRomFolder).absolutePath();
    QVERIFY(QFile::copy(":/MyForm/pictureBox2.Image", folder + "/Images/UI/Life_Baloon_Red.gif"));
    writeFile(folder + "/Images/Rom Map.html", "<html></html>");
    writeFile(folder + "/Debug/Images/Ram Map.html", "<html></html>");
    openOn(kRom);

    clickRow(control<QListWidget>(*window_, "listBox1"), 0); // "Lives (Start With)"
    QCOMPARE(control<ZoomPicture>(*window_, "pictureBox2")->source(),
             QDir::toNativeSeparators(folder + "/Images/UI/Life_Baloon_Red.gif"));
    click(*window_, "button10");
    click(*window_, "button11");
    QCOMPARE(shell_->documents,
             QStringList({QDir::toNativeSeparators(folder + "/Images/Rom Map.html"),
                          QDir::toNativeSeparators(folder + "/Debug/Images/Ram Map.html")}));

    // Missing from its folder, they are missing: the working directory's do not stand in.
    QVERIFY(QFile::remove(folder + "/Debug/Images/Ram Map.html"));
    click(*window_, "button11");
    QMessageBox* box = errorMessage(*window_);
    QVERIFY(box);
    QVERIFY2(box->text().contains(QDir::toNativeSeparators(folder + "/Debug/Images/Ram Map.html")),
             qPrintable(box->text()));
    QCOMPARE(shell_->documents.size(), 2);
}

void TestNamedRom::dataFolderServesWhatItsFolderLacks_data()
{
    QTest::addColumn<bool>("besideTheRom");  // the ROM's folder holds its own copies
    QTest::addColumn<bool>("inDataFolder");  // the program's data folder holds them
    QTest::addColumn<QString>("servedFrom"); // "rom", "data", or "" for neither

    QTest::newRow("the ROM's folder wins") << true << true << "rom";
    QTest::newRow("the data folder serves") << false << true << "data";
    QTest::newRow("the ROM's folder alone") << true << false << "rom";
    QTest::newRow("neither") << false << false << "";
}

// As installed: the package's pictures and documents stand in wherever the ROM's folder has
// none, and a folder that has them keeps its own.
void TestNamedRom::dataFolderServesWhatItsFolderLacks()
{
    QFETCH(bool, besideTheRom);
    QFETCH(bool, inDataFolder);
    QFETCH(QString, servedFrom);
    const QString romFolder = QDir(kRomFolder).absolutePath();
    const QString dataFolder = QDir("share/vornic-editor").absolutePath();
    const QStringList assets{"Images/UI/Life_Baloon_Red.gif", "Images/Rom Map.html",
                             "Debug/Images/Ram Map.html"};
    for (const auto& [folder, holds] :
         {std::pair{romFolder, besideTheRom}, std::pair{dataFolder, inDataFolder}}) {
        if (!holds)
            continue;
        QVERIFY(QDir().mkpath(folder + "/Images/UI") && QDir().mkpath(folder + "/Debug/Images"));
        QVERIFY(QFile::copy(":/MyForm/pictureBox2.Image", folder + '/' + assets[0]));
        writeFile(folder + '/' + assets[1], "<html></html>");
        writeFile(folder + '/' + assets[2], "<html></html>");
    }
    openOn(kRom, dataFolder);
    const QString from = servedFrom == "data" ? dataFolder : romFolder;
    const auto path = [&from](const QString& asset) {
        return QDir::toNativeSeparators(from + '/' + asset);
    };

    clickRow(control<QListWidget>(*window_, "listBox1"), 0); // "Lives (Start With)"
    QCOMPARE(control<ZoomPicture>(*window_, "pictureBox2")->source(),
             servedFrom.isEmpty() ? QString(":/MyForm/errorImage") : path(assets[0]));
    click(*window_, "button10");
    if (servedFrom.isEmpty()) {
        QMessageBox* box = errorMessage(*window_);
        QVERIFY(box);
        // Both places it was looked for are named.
        QCOMPARE(box->text(), "Cannot open " + path(assets[1]) +
                                  ":\nThere is no such document.\nThe editor's own copy, " +
                                  QDir::toNativeSeparators(dataFolder + '/' + assets[1]) +
                                  ", is missing too.");
        QVERIFY(shell_->documents.isEmpty());
        return;
    }
    click(*window_, "button11");
    QCOMPARE(shell_->documents, QStringList({path(assets[1]), path(assets[2])}));
    QVERIFY(!errorMessage(*window_));
}

void TestNamedRom::romThatCannotBeUsedIsToldWhenUsed_data()
{
    QTest::addColumn<QString>("rom");
    QTest::addColumn<QString>("readReason");  // in the Apply tooltip
    QTest::addColumn<QString>("writeReason"); // in the error message of Apply

    QTest::newRow("no such file") << kRomFolder + "/Vornic (v1.0).bin"
                                  << "No such file or directory."
                                  << "No such file or directory.";
    QTest::newRow("a folder") << kRomFolder << "It is not a regular file."
                              << "Is a directory.";
}

void TestNamedRom::romThatCannotBeUsedIsToldWhenUsed()
{
    QFETCH(QString, rom);
    QFETCH(QString, readReason);
    QFETCH(QString, writeReason);
    openOn(rom); // opens as with a missing file.bin: nothing is said until the ROM is used
    QVERIFY(!errorMessage(*window_));

    click(*window_, "button6");
    clickRow(control<QListWidget>(*window_, "listBox2"), 2);
    const QString tooltip = applyTooltip(*window_);
    QVERIFY2(tooltip.contains("Cannot read " + fullPath(rom) + ":\n" + readReason),
             qPrintable(tooltip));
    click(*window_, "button13");

    QMessageBox* box = errorMessage(*window_);
    QVERIFY(box);
    QVERIFY2(box->text().startsWith("Cannot write " + fullPath(rom) + ":\n" + writeReason),
             qPrintable(box->text()));
    QCOMPARE(*readFile("file.bin"), QByteArray(kImageSize, kFill));
    QCOMPARE(*readFile(kRom), namedRom());
}

QTEST_MAIN(TestNamedRom)
#include "tst_named_rom.moc"
