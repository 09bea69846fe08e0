// Whether standard error is where a person reads it: a terminal, or on Windows a console.
// What only a person watching needs, such as a progress line written over itself, goes there
// only then; sent to a file or a pipe, standard error keeps only what it always held.
#pragma once

namespace VornicEditor
{

bool standardErrorIsTerminal();

} // namespace VornicEditor
