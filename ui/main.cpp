#include "ui/background_picture.h"
#include "ui/editor.h"

#include <QApplication>

// The editor takes no options: only the program's name reaches Qt, so no argument can change
// how it starts.
int main(int, char** argv)
{
    int argc = 1;
    char* programOnly[] = {argv[0], nullptr};
    // Qt takes the first thread that touches it for its main thread: nothing may come first.
    QApplication app(argc, programOnly);
    VornicEditor::backgroundPicture(); // decodes while the window is built
    return VornicEditor::runEditor();
}
