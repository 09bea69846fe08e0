#include "background_picture.h"
#include "editor.h"

#include <QApplication>

// The editor takes no options: only the program's name reaches Qt, so no argument can change
// how it starts.
int main(int, char** argv)
{
    VornicEditor::backgroundPicture(); // decodes while Qt starts
    int argc = 1;
    char* programOnly[] = {argv[0], nullptr};
    QApplication app(argc, programOnly);
    return VornicEditor::runEditor();
}
