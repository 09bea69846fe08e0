/*
 * Checks patch files against a ROM image and words the result for a notice, or applies them for
 * real. Both ways run the same three steps, checkChangeTargets, planPatchChange and
 * landPatchChange, and return at the first one that fails. The check ends in text, the landing in
 * an outcome and the pieces undo needs. Nothing is kept between the two, so the landing plans the
 * patches again from their paths.
 */
#include "ui/patch_check.h"

#include "change/change_targets.h"
#include "change/rom_change.h"
#include "files/utf8_path.h"
#include "text/display_text.h"
#include "ui/progress_dialog.h"

#include <QFileInfo>
#include <QObject>
#include <QStringList>

#include <array>
#include <cstdint>
#include <fstream>

namespace VornicEditor
{
namespace
{

// The ranges a patch writes are listed up to this many; the rest are counted.
constexpr std::size_t kRangesShown = 12;

QString tr(const char* text)
{
    return QObject::tr(text);
}

QString shown(const std::string& name)
{
    return QString::fromStdString(printableName(name));
}

// dryRun is the one setting in which the check and the landing differ, so whatever is added here
// holds for both.
ChangeTargets targetsFor(const std::string& romPath, bool dryRun, ChangeProgressDialog* progress)
{
    ChangeTargets targets;
    targets.romPath = romPath;
    targets.romAsGiven = romPath;
    targets.dryRun = dryRun;
    targets.progress = progress;
    return targets;
}

// The progress of the change's writes names them as the report does.
void countWrites(ChangeProgressDialog* progress, const PatchChange& change)
{
    if (progress)
        progress->countWritesAs(change.oneIps ? tr("records") : tr("ranges"));
}

// An outcome can be refused without having failed, when its status is not kExitDone; its notices
// are then the whole reason given.
QString refusalOf(const ChangeOutcome& outcome)
{
    QStringList lines;
    if (outcome.failed()) {
        // Worded as the command line words it, after "vornic-patch: ".
        QString error = QString::fromStdString(outcome.error);
        if (!error.isEmpty())
            error[0] = error[0].toUpper();
        lines << error;
    }
    for (const std::string& notice : outcome.notices)
        lines << QString::fromStdString(notice);
    return lines.join('\n');
}

QString nameAndFormat(const ReadPatch& patch)
{
    const QString name = QFileInfo(QString::fromStdString(patch.path)).fileName();
    if (patch.bps)
        return tr("%1 (BPS)").arg(shown(name.toStdString()));
    if (patch.ups)
        return tr("%1 (UPS)").arg(shown(name.toStdString()));
    // Both values go into one arg call, which fills the places in a single pass: a file named
    // a%2.ips keeps its %2 instead of having the record count put there.
    return tr("%1 (IPS, %2)")
        .arg(shown(name.toStdString()),
             QString::fromStdString(plural(patch.ips.records.size(), "record", "records")));
}

// Why the patches fit the ROM, a sentence each.
QStringList fitting(const PatchChange& change)
{
    // Eight hexadecimal digits with the leading zeros kept: 0x1a2b3c becomes 001A2B3C.
    const auto crc = [](std::uint32_t value) {
        return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
    };
    QStringList lines;
    for (const ReadPatch& patch : change.patches) {
        const QString name =
            shown(QFileInfo(QString::fromStdString(patch.path)).fileName().toStdString());
        // The CRC shown is read from the patch's own header, not computed here, so these sentences
        // hold only for a plan that was accepted. For UPS, reversed picks the target's CRC in
        // place of the source's.
        if (patch.bps)
            lines << tr("%1 fits: the ROM's CRC-32, %2, is that of its source.")
                         .arg(name, crc(patch.built.header.sourceCrc));
        else if (patch.ups)
            // A UPS patch turns either of its images into the other.
            lines << tr("%1 fits: the ROM's CRC-32, %2, is that of one of its two images.")
                         .arg(name, crc(patch.xored.reversed ? patch.xored.header.targetCrc
                                                             : patch.xored.header.sourceCrc));
        else
            lines << tr("%1 fits: every record lies within the ROM.").arg(name);
    }
    if (change.patches.size() > 1)
        lines << tr("Where they write the same bytes, they agree.");
    return lines;
}

} // namespace

bool looksLikePatch(const std::string& path)
{
    std::ifstream file(pathFromUtf8(path), std::ios::binary);
    std::array<char, 5> start{};
    // A short or unreadable file is no error: gcount tells how many bytes arrived, and the view
    // covers only those. A file holding just BPS1 passes with four bytes, one holding PAT does
    // not, and one that cannot be opened gives an empty view and false.
    file.read(start.data(), start.size());
    const std::string_view read(start.data(), static_cast<std::size_t>(file.gcount()));
    return read.starts_with("PATCH") || read.starts_with("BPS1") || read.starts_with("UPS1");
}

PatchCheck checkPatches(const std::string& romPath, const std::vector<std::string>& patchPaths,
                        ChangeProgressDialog* progress)
{
    PatchCheck check;
    const ChangeTargets targets = targetsFor(romPath, true, progress);
    const QString refused = patchPaths.size() == 1 ? tr("The patch cannot be applied to %1:")
                                                   : tr("The patches cannot be applied to %1:");
    // Each refusal returns a copy of check with fits still false, since fits is set only at the
    // very end.
    const auto refuse = [&](const ChangeOutcome& outcome) {
        check.text = refused.arg(shown(romPath)) + '\n' + refusalOf(outcome);
        const QString nothing = tr("Nothing was written.");
        // An outcome's own text may already close with this sentence, which is then not said
        // twice.
        if (!check.text.endsWith(nothing))
            check.text += '\n' + nothing;
        return check;
    };
    if (const ChangeOutcome outcome = checkChangeTargets(targets, patchPaths); outcome.failed())
        return refuse(outcome);
    PatchChangePlan plan = planPatchChange(targets, patchPaths);
    if (plan.refusal.failed())
        return refuse(plan.refusal);
    QStringList names;
    for (const ReadPatch& patch : plan.change.patches)
        names << nameAndFormat(patch);
    // bytes sums every write, also those past the twelve that are listed: with 15 writes the
    // notice shows 12 lines and then "and 3 more", while the total covers all 15.
    std::size_t bytes = 0;
    QStringList ranges;
    for (const RomBytes& write : plan.change.writes()) {
        bytes += write.bytes.size();
        if (std::size_t(ranges.size()) < kRangesShown)
            ranges << QStringLiteral("    %1  %2")
                          .arg(QString::fromStdString(hexOffset(write.offset)),
                               QString::fromStdString(plural(write.bytes.size(), "byte", "bytes")));
    }
    if (plan.change.writes().size() > kRangesShown)
        ranges << QStringLiteral("    ") +
                      tr("and %1 more").arg(plan.change.writes().size() - kRangesShown);
    const QStringList fits = fitting(plan.change);
    countWrites(progress, plan.change);
    // With dryRun set, this goes through the landing without writing, and a status other than
    // kExitDone refuses too, even where nothing failed.
    const LandedChange landed = landPatchChange(plan.change, targets);
    if (landed.outcome.failed() || landed.outcome.status != kExitDone)
        return refuse(landed.outcome);

    QStringList lines{
        tr("%1 would write %2 in %3 to %4:")
            .arg(names.join(tr(" and ")), QString::fromStdString(plural(bytes, "byte", "bytes")),
                 QString::fromStdString(plural(plan.change.writes().size(), "range", "ranges")),
                 shown(romPath))};
    lines << ranges << fits;
    for (const std::string& notice : landed.outcome.notices)
        lines << QString::fromStdString(notice);
    lines << tr("Apply lands it as one change, which Ctrl+Z takes back whole.");
    check.fits = true;
    check.text = lines.join('\n');
    return check;
}

PatchLanding landPatches(const std::string& romPath, const std::vector<std::string>& patchPaths,
                         ChangeProgressDialog* progress)
{
    PatchLanding landing;
    const ChangeTargets targets = targetsFor(romPath, false, progress);
    if (landing.outcome = checkChangeTargets(targets, patchPaths); landing.outcome.failed())
        return landing;
    PatchChangePlan plan = planPatchChange(targets, patchPaths);
    if (plan.refusal.failed()) {
        landing.outcome = plan.refusal;
        return landing;
    }
    countWrites(progress, plan.change);
    const LandedChange landed = landPatchChange(plan.change, targets);
    landing.outcome = landed.outcome;
    // After a failure changes stays empty, so undo is handed nothing to take back.
    if (!landing.outcome.failed())
        landing.changes = landed.undoPieces();
    return landing;
}

} // namespace VornicEditor
