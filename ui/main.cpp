#include "console/utf8_command_line.h"
#include "ui/command_line.h"
#include "ui/display_check.h"
#include "ui/editor.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv)
{
    // Read before Qt starts: --help and --version need no display.
    const VornicEditor::CommandLine commandLine = VornicEditor::readCommandLine(
        VornicEditor::utf8Arguments(argc, argv), std::cout, std::cerr);
    if (commandLine.exitStatus)
        return *commandLine.exitStatus;
    if (!VornicEditor::ensureDisplay())
        return 1;

    // Only the program's name reaches Qt, so no argument can change how it starts.
    int qtArgc = 1;
    char* programOnly[] = {argv[0], nullptr};
    // Qt takes the first thread that touches it for its main thread: nothing may come first.
    QApplication app(qtArgc, programOnly);
    const VornicEditor::Workspace workspace =
        commandLine.romPath.empty() ? VornicEditor::Workspace{}
                                    : VornicEditor::Workspace::forRom(commandLine.romPath);
    return VornicEditor::runEditor(VornicEditor::desktopShell(), workspace);
}
