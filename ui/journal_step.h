// The two things the window does to a journal on the user's word, put its old bytes back (as
// `vornic-patch recover`) and delete it (as `recover --discard`), run alike: under the wait
// cursor, as either may wait for another program's lock and then for the disk (a long put-back
// shows its progress, progress_dialog.h), and with a failure told in an error message in the
// writer's own words.
#pragma once

#include "rom/rom_writer.h"

#include <optional>
#include <string>

class QWidget;

namespace VornicEditor
{

enum class JournalStep {
    PutBack, // recoverRom
    Delete,  // discardJournal
};

// The report of step on the journal beside the ROM at romPath when it succeeded; when it
// failed, nothing, its message shown over window.
std::optional<RomReport> runJournalStep(QWidget* window, const std::string& romPath,
                                        JournalStep step);

} // namespace VornicEditor
