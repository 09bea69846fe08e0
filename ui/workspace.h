// Where the editor works: the ROM image it reads and writes, and the folder its pictures and
// map documents are looked up in first (the program's data folder serves those it lacks). Started
// without a ROM, it works as it always has, on file.bin in the working directory; started on a ROM,
// that file's folder stands for it.
#pragma once

#include "rom/rom_writer.h"

#include <QDir>

#include <string>

namespace VornicEditor
{

struct Workspace {
    std::string romPath = kRomFileName; // messages name it so: a full path but in tests
    QDir folder;                        // the default: the working directory, at each use
    // Where pictures and documents missing from folder are taken from instead; none when empty.
    QString dataFolder;

    // The ROM named on the command line or opened from the window, in UTF-8, made a full
    // path against the working directory; its folder is taken once, now.
    static Workspace forRom(const std::string& romPath);
    // file.bin in the working directory as the editor starts, named by its full path; the
    // folder stays the working directory at each use.
    static Workspace atStart();
};

} // namespace VornicEditor
