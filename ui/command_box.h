// The commands a message tells the user to type ("vornic-patch recover --rom '/x y/file.bin'",
// "chmod u+w ...", "attrib -r \"...\""), shown once more below its text, each whole in a
// read-only line of its own: a wrapped label may break a command across lines, and a line of
// it copied alone would run another command, or none.
#pragma once

#include <QStringList>

class QMessageBox;

namespace VornicEditor
{

// The commands in text, each whole, in the order they come.
QStringList commandsIn(const QString& text);

// Adds to box, below its text, a read-only line that never wraps (object name "commandBox")
// for each command in its text. Called once the box has all its texts, before it shows.
void showCommandsOf(QMessageBox& box);

} // namespace VornicEditor
