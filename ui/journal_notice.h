// The notice the editor shows as it starts when a journal waits beside the ROM: what an
// interrupted change left, and what the next Apply does about it (puts its old bytes back
// first, deletes a torn one, or is refused and why). Nothing is shown when none waits.
#pragma once

#include <string>

class QWidget;

namespace VornicEditor
{

void noticeWaitingJournal(QWidget* window, const std::string& romPath);

} // namespace VornicEditor
