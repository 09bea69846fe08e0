// The ROM images last opened in the editor, newest first, kept in the user's settings (the
// platform's place for them) so that the context menu and the notice of a start that finds no
// ROM can offer them again.
#pragma once

#include <QString>
#include <QStringList>

namespace VornicEditor
{

// At most this many are kept.
inline constexpr int kRecentRomsKept = 8;

// Full paths, newest first.
QStringList recentRoms();

// Puts path first, once; the oldest beyond kRecentRomsKept go.
void rememberRom(const QString& path);

// Where "Make a patch…" asks for the original ROM: the one last chosen there, if any.
QString rememberedOriginalRom();
void rememberOriginalRom(const QString& path);

} // namespace VornicEditor
