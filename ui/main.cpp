#include "console/utf8_command_line.h"
#include "ui/asset_path.h"
#include "ui/command_line.h"
#include "ui/display_check.h"
#include "ui/editor.h"
#include "ui/font_configuration.h"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Read before Qt starts: --help and --version need no display.
    const VornicEditor::CommandLine commandLine = VornicEditor::readCommandLine(
        VornicEditor::utf8Arguments(argc, argv), std::cout, std::cerr);
    if (commandLine.exitStatus)
        return *commandLine.exitStatus;
    if (!VornicEditor::ensureDisplay(
            {commandLine.qtOption("platform"), commandLine.qtOption("display")}))
        return 1;
    // Beside Qt's start, which needs no fonts; ready before the window's first text.
    VornicEditor::FontConfigurationLoad fonts;

    // Only the program's name and Qt's own options reach Qt: a ROM named like one of them
    // ("-style") was read as the ROM, and Qt must not read it again.
    std::vector<std::string> qtWords = commandLine.qtArguments;
    std::vector<char*> qtArgv{argv[0]};
    for (std::string& word : qtWords)
        qtArgv.push_back(word.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    // Qt takes the first thread that touches it for its main thread: nothing may come first.
    QApplication app(qtArgc, qtArgv.data());
    fonts.wait();
    VornicEditor::Workspace workspace = commandLine.romPath.empty()
                                            ? VornicEditor::Workspace::atStart()
                                            : VornicEditor::Workspace::forRom(commandLine.romPath);
    workspace.dataFolder = VornicEditor::installedDataFolder();
    return VornicEditor::runEditor(VornicEditor::desktopShell(), workspace);
}
