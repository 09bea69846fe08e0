#include "cli/progress_line.h"

#include <ostream>

namespace VornicEditor::Cli
{
namespace
{

// Often enough to see it move, seldom enough that a slow console never holds the work up.
constexpr std::chrono::milliseconds kBetweenLines{200};

const char* doing(RomStage stage)
{
    switch (stage) {
    case RomStage::Reading:
        return "Reading";
    case RomStage::Writing:
        return "Writing";
    case RomStage::PuttingBack:
        return "Putting back";
    case RomStage::Comparing:
        return "Comparing";
    }
    return "Working";
}

} // namespace

ProgressLine::ProgressLine(std::ostream& to, std::chrono::milliseconds after)
    : to_(to), start_(Clock::now()), after_(after)
{
}

void ProgressLine::tell(RomStage stage, std::size_t done, std::size_t total) noexcept
{
    try {
        const Clock::time_point now = Clock::now();
        if (now - start_ < after_ || total == 0)
            return;
        // A new stage and the end of one are shown at once, the rest a few times a second.
        if (width_ > 0 && stage == shownStage_ && now - shownAt_ < kBetweenLines && done != total)
            return;
        // A journal's ranges are the writes a window's put-back names too.
        const std::string noun = stage == RomStage::PuttingBack ? "writes"
                                 : stage == RomStage::Comparing ? "bytes"
                                                                : noun_;
        std::string line = std::string(doing(stage)) + ": " + std::to_string(done * 100 / total) +
                           "% (" + std::to_string(done) + " of " + std::to_string(total) + " " +
                           noun + ")";
        const std::size_t width = line.size();
        if (width < width_)
            line.append(width_ - width, ' '); // what was longer before is covered
        to_ << '\r' << line << std::flush;
        width_ = std::max(width_, width);
        shownAt_ = now;
        shownStage_ = stage;
    } catch (...) {
        // Standard error failing is no reason to stop a change: the line is only not shown.
    }
}

void ProgressLine::finished() noexcept
{
    if (width_ == 0)
        return;
    try {
        to_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
    } catch (...) {
    }
    width_ = 0;
}

} // namespace VornicEditor::Cli
