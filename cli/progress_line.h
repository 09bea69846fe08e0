// The progress of a long change on standard error, for a person watching it: one line,
// "Writing: 45% (450000 of 1000000 records)", written over itself a few times a second at
// most, and only once the command has run about a second (progressDelay), so that quick
// commands show nothing. It goes the moment the writer is done with the ROM, before the report,
// so that standard output and standard error read as they do without it. main makes one only
// when standard error is a terminal or a console; sent anywhere else, nothing is shown.
#pragma once

#include "rom/rom_progress.h"

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string>

namespace VornicEditor::Cli
{

class ProgressLine final : public RomProgress
{
public:
    // Counts the time from now: the command's start.
    explicit ProgressLine(std::ostream& to, std::chrono::milliseconds after = progressDelay());

    // What the change's writes are called in the line: "records" for one IPS patch's, "ranges"
    // for merged patches; "writes" until told.
    void countWritesAs(std::string noun) { noun_ = std::move(noun); }

    void tell(RomStage stage, std::size_t done, std::size_t total) noexcept override;
    void finished() noexcept override;

private:
    using Clock = std::chrono::steady_clock;
    std::ostream& to_;
    Clock::time_point start_;
    std::chrono::milliseconds after_;
    Clock::time_point shownAt_{};
    RomStage shownStage_ = RomStage::Reading;
    std::size_t width_ = 0; // of the line on the screen; 0: none is
    std::string noun_ = "writes";
};

} // namespace VornicEditor::Cli
