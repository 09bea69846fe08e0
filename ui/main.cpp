#include "ui/display_check.h"
#include "ui/editor.h"

#include <QApplication>

// The editor takes no options: only the program's name reaches Qt, so no argument can change
// how it starts.
int main(int, char** argv)
{
    if (!VornicEditor::ensureDisplay())
        return 1;
    int argc = 1;
    char* programOnly[] = {argv[0], nullptr};
    // Qt takes the first thread that touches it for its main thread: nothing may come first.
    QApplication app(argc, programOnly);
    return VornicEditor::runEditor();
}
