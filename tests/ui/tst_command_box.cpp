// The commands the window's messages tell the user to type, found whole in their text, and
// shown in a message box each in a line of its own that can be selected and copied.
#include "ui/command_box.h"

#include <QtTest>

#include <QAbstractButton>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

using namespace VornicEditor;

// Qt Test runs the private slots as tests; the slot ending in _data fills the table whose rows
// commandsAreFoundWhole then takes one at a time.
class TestCommandBox final : public QObject
{
    Q_OBJECT

private slots:
    void commandsAreFoundWhole_data();
    void commandsAreFoundWhole();
    void eachCommandHasACopyableLineOfItsOwn();
};

// Each row pairs a message with the commands expected from it, in the order they stand in the
// text; an empty list means that nothing in it may be taken for a command.
void TestCommandBox::commandsAreFoundWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("commands");

    QTest::newRow("file.bin of the working folder")
        << "Put them back now, as vornic-patch recover does, or leave file.bin-journal."
        << QStringList{"vornic-patch recover"};
    // The dot inside game.bin belongs to the path, so a dot alone may not end the command, while
    // the plain word after the path has to.
    QTest::newRow("a plain path, then the full stop of the sentence")
        << "Run vornic-patch recover --rom /home/ann/roms/game.bin first. Nothing was written."
        << QStringList{"vornic-patch recover --rom /home/ann/roms/game.bin"};
    // Once C++ has read the literal, the path holds '\'' : close the quote, an escaped quote, open
    // again. None of the three may end the path, and neither may the spaces inside the quotes.
    QTest::newRow("a quoted path with spaces and a quote, then an option")
        << "Once it is right, vornic-patch recover --rom '/home/ann/my roms/Ann'\\''s.bin' "
           "--discard deletes it."
        << QStringList{"vornic-patch recover --rom '/home/ann/my roms/Ann'\\''s.bin' --discard"};
    QTest::newRow("Windows' quotes, two commands in one sentence")
        << "vornic-patch recover --rom \"C:\\My ROMs\\game.bin\" puts its old bytes back; "
           "vornic-patch recover --rom \"C:\\My ROMs\\game.bin\" --discard deletes it instead."
        << QStringList{"vornic-patch recover --rom \"C:\\My ROMs\\game.bin\"",
                       "vornic-patch recover --rom \"C:\\My ROMs\\game.bin\" --discard"};
    // The closing bracket and the full stop touch the last option without a space, so they have to
    // be cut off the word itself.
    QTest::newRow("in brackets, with the second word of --discard")
        << "(vornic-patch recover --rom /r/x.bin --discard --leave-half-changed)."
        << QStringList{"vornic-patch recover --rom /r/x.bin --discard --leave-half-changed"};
    QTest::newRow("clearing Read-only on Windows")
        << "Access denied: the file is read-only; clear Read-only in its Properties (or run "
           "attrib -r \"C:\\Users\\Ann Lee\\file.bin\"), then try again."
        << QStringList{"attrib -r \"C:\\Users\\Ann Lee\\file.bin\""};
    QTest::newRow("making a file writable elsewhere")
        << "Permission denied: the file is read-only; make it writable (chmod u+w "
           "'/home/ann/a b/file.bin'), then try again."
        << QStringList{"chmod u+w '/home/ann/a b/file.bin'"};
    QTest::newRow("the program named in a sentence, no command")
        << "vornic-patch makes the same changes; vornic-patch: cannot read x.ips." << QStringList{};
    // Without the closing quote the path's end is unknown, so no shortened command may be offered
    // for copying.
    QTest::newRow("a quote left open is no command")
        << "vornic-patch recover --rom '/home/ann/half" << QStringList{};
}

void TestCommandBox::commandsAreFoundWhole()
{
    QFETCH(QString, text);
    QFETCH(QStringList, commands);
    QCOMPARE(commandsIn(text), commands);
}

// A command longer than the box is wide: its label wraps the text, the line holds the command
// whole, and selecting it all copies exactly the command.
void TestCommandBox::eachCommandHasACopyableLineOfItsOwn()
{
    // Six times 24 characters make a folder name of 144, and the whole command comes to 191. The
    // spaces in it are why the path is quoted.
    const QString folder = "/home/ann/" + QString("A very long folder name ").repeated(6);
    const QString command = "vornic-patch recover --rom '" + folder + "game.bin'";
    QMessageBox box(QMessageBox::Warning, "Vornic Editor",
                    "An earlier change was interrupted. Put its old bytes back, as " + command +
                        " does, or leave the journal for the next Apply.",
                    QMessageBox::Ok);
    showCommandsOf(box);
    // show() returns at once, where exec() would hold the test until somebody answered the box.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    const QList<QLineEdit*> lines = box.findChildren<QLineEdit*>("commandBox");
    QCOMPARE(lines.size(), 1);
    QLineEdit* line = lines.first();
    QCOMPARE(line->text(), command);
    QVERIFY(line->isReadOnly());
    QVERIFY(line->isVisible());
    // Between the text and the buttons.
    const auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    // OK is the box's one button, so first() is that button. Label, line and button may have
    // different parents, so mapTo brings their edges into the box's coordinates before they are
    // compared.
    const QAbstractButton* ok = box.buttons().first();
    QVERIFY(line->mapTo(&box, QPoint(0, 0)).y() >=
            label->mapTo(&box, QPoint(0, label->height())).y());
    QVERIFY(line->mapTo(&box, QPoint(0, line->height())).y() <= ok->mapTo(&box, QPoint(0, 0)).y());
    QVERIFY(label->wordWrap());

    line->setFocus();
    // QLineEdit::copy() takes only what is selected, so without this step the clipboard would keep
    // its earlier content.
    line->selectAll();
    line->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), command);
    // Return still presses the box's button, as without the line.
    QTest::keyClick(line, Qt::Key_Return);
    QTRY_VERIFY(!box.isVisible());
}

// Widgets and the clipboard need the application object that QTEST_MAIN creates. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCommandBox)
#include "tst_command_box.moc"
