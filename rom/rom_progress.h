// How far a long piece of work on the ROM has come, for whoever shows it: the command line's
// progress line, the window's progress dialog. The writer tells it a batch at a time, between
// the reads and writes of the change, never in the middle of one.
#pragma once

#include <chrono>
#include <cstddef>

namespace VornicEditor
{

enum class RomStage {
    Reading,     // the bytes a change overwrites, read before the first one moves
    Writing,     // the change's writes
    PuttingBack, // an interrupted change's old bytes, from its journal
    Comparing,   // the bytes of a patch's target, against both images (a BPS patch made)
};

class RomProgress
{
public:
    RomProgress() = default;
    virtual ~RomProgress() = default;
    RomProgress(const RomProgress&) = delete;
    RomProgress& operator=(const RomProgress&) = delete;

    // done of total: the change's writes (Reading, Writing), the journal's ranges
    // (PuttingBack) or the target's bytes (Comparing). Nothing here can stop the change: neither
    // hands anything back, and being noexcept, a throw ends the program as a crash would, which the
    // journal puts right.
    virtual void tell(RomStage stage, std::size_t done, std::size_t total) noexcept = 0;
    // The writer is done with the file, whichever way it went: what showed the work goes.
    virtual void finished() noexcept = 0;
};

// How long work runs before its progress is shown, so that quick work shows none: about a
// second, or the milliseconds in VORNIC_PROGRESS_AFTER_MS, which tests set low.
std::chrono::milliseconds progressDelay();

// The writer's side: tells progress every batch of items and at the last, and that the work
// is finished when the last of these goes. Cheap when there is no one to tell.
class ProgressSteps final
{
public:
    ProgressSteps(RomProgress* progress, RomStage stage, std::size_t total)
        : progress_(progress), stage_(stage), total_(total)
    {
    }

    void advance(std::size_t count)
    {
        done_ += count;
        if (progress_ && (done_ - toldAt_ >= kBatch || done_ == total_)) {
            toldAt_ = done_;
            progress_->tell(stage_, done_, total_);
        }
    }

private:
    static constexpr std::size_t kBatch = 4096;
    RomProgress* progress_;
    RomStage stage_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t toldAt_ = 0;
};

// Says finished() on every way out of the writer's entry points.
class ProgressEnds final
{
public:
    explicit ProgressEnds(RomProgress* progress) : progress_(progress) {}
    ~ProgressEnds()
    {
        if (progress_)
            progress_->finished();
    }
    ProgressEnds(const ProgressEnds&) = delete;
    ProgressEnds& operator=(const ProgressEnds&) = delete;

private:
    RomProgress* progress_;
};

} // namespace VornicEditor
