/*
 * Turns render progress figures into text for standard error in one of three styles.
 * ProgressFigures derives the rate, the time left and the fraction done from sample counts and
 * elapsed seconds. formatBar and formatSampleLine make a terminal bar or a log line from them, and
 * ProgressReporter chooses between the two on each event. The bar is redrawn in place after a
 * carriage return and padded to cover the previous draw, so barOpen_ and barLength_ carry state
 * between draws, and finish must end the line before other output.
 */
#include "tools/still/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace still {
namespace {

// snprintf truncates anything past 255 characters, so formats passed here are kept short.
std::string printed(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// secondsLeft returns a negative number while no estimate exists, which shows as dashes.
std::string leftText(double left)
{
    return left >= 0.0 ? formatDuration(left) + " left" : std::string("--:-- left");
}

} // namespace

std::string rateText(double rate)
{
    return rate > 0.0 ? printed("%.3g samples/s", rate) : std::string("-- samples/s");
}

// On Windows the visible window's width is used, not the buffer's. A $COLUMNS that atoi cannot
// read gives 0 and falls through to 80.
int terminalColumns(std::FILE* stream)
{
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (GetConsoleScreenBufferInfo(console, &info)) {
        const int n = info.srWindow.Right - info.srWindow.Left + 1;
        if (n > 0) {
            return n;
        }
    }
#else
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
#endif
    // $COLUMNS is a shell variable that few shells export.
    if (const char* columns = std::getenv("COLUMNS")) {
        const int n = std::atoi(columns);
        if (n > 0) {
            return n;
        }
    }
    return 80;
}

double ProgressFigures::samplesPerSecond() const
{
    // Samples held before the run are left out, so a resumed sum does not inflate the rate: 100 at
    // start, 110 done after 5 s gives 2 samples/s.
    const double rendered = samplesDone - samplesAtStart;
    return seconds > 0.0 && rendered > 0.0 ? rendered / seconds : 0.0;
}

double ProgressFigures::secondsLeft() const
{
    const double rate = samplesPerSecond();
    if (rate <= 0.0) {
        return -1.0;
    }
    // The time limit lets the sample in progress finish, so the run ends at the
    // later of the limit and the end of that sample.
    const double bySamples = (static_cast<double>(samplesWanted) - samplesDone) / rate;
    // With 20 wanted, 10.5 done, a rate of 2, 5 s allowed and 4 s spent: bySamples is 4.75,
    // toSampleEnd 0.25 and byTime max(1, 0.25) = 1, so 1 s is left. At 6 s spent, byTime is
    // max(-1, 0.25) = 0.25.
    const double toSampleEnd = (std::ceil(samplesDone) - samplesDone) / rate;
    const double byTime = std::max(secondsAllowed - seconds, toSampleEnd);
    return std::max(0.0, std::min(bySamples, byTime));
}

double ProgressFigures::fraction() const
{
    const double bySamples = samplesWanted > 0 ? samplesDone / static_cast<double>(samplesWanted) : 1.0;
    const double byTime = secondsAllowed > 0.0 ? seconds / secondsAllowed : 1.0;
    // The larger share wins, so the bar tracks whichever limit is nearer; a zero limit counts as
    // reached. 10 of 20 samples after 4 of 5 s gives 0.8.
    return std::clamp(std::max(bySamples, byTime), 0.0, 1.0);
}

std::string formatDuration(double seconds)
{
    // Rounds up, so 59.2 s shows "01:00"; from an hour on, hours are added: 3725 s shows
    // "1:02:05".
    const auto total = static_cast<long long>(std::ceil(std::max(0.0, seconds)));
    if (total >= 3600) {
        return printed("%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    }
    return printed("%02lld:%02lld", total / 60, total % 60);
}

std::string formatBar(const ProgressFigures& figures, int columns)
{
    const std::string counts = printed(" %lld/%lld samples  ", static_cast<long long>(figures.samplesDone),
                                       static_cast<long long>(figures.samplesWanted)) +
                               rateText(figures.samplesPerSecond()) + "  " + leftText(figures.secondsLeft());
    // Room for the longest figures, so that the bar does not jump as they change.
    const int countsRoom = std::max(static_cast<int>(counts.size()), 48);
    // At 100 columns with 40 characters of figures, countsRoom is 48 and the bar is 49 wide,
    // clamped to 40. At 55 columns it would be 4, so no bar is drawn.
    const int barWidth = std::clamp(columns - 3 - countsRoom, 0, 40);
    if (barWidth < 5) {
        // No bar; the figures that fit, most wanted first. The last column is
        // left free: writing into it wraps some terminals, and a wrapped line
        // scrolls at every redraw.
        const auto most = static_cast<std::size_t>(std::max(columns - 1, 0));
        const std::string done = printed("%lld/%lld samples", static_cast<long long>(figures.samplesDone),
                                         static_cast<long long>(figures.samplesWanted));
        // Candidates from longest to shortest: all the figures without the leading space, then
        // counts with time left, then counts alone; if none fits, the counts are cut.
        for (const std::string& line : {counts.substr(1), done + "  " + leftText(figures.secondsLeft()), done}) {
            if (line.size() <= most) {
                return line;
            }
        }
        return done.substr(0, most);
    }
    // Flooring keeps the bar from filling before the fraction reaches 1: 0.5 of 40 gives 20 '#'
    // and 20 '.'.
    const int filled = static_cast<int>(std::floor(figures.fraction() * barWidth));
    std::string bar(1, '[');
    bar.append(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(barWidth - filled), '.');
    bar += ']';
    bar += counts;
    return bar;
}

std::string formatSampleLine(const ProgressFigures& figures, std::int64_t firstSample)
{
    // The sample's own number counts from firstSample: with 101 first and 3 done, it is number
    // 103.
    const auto done = static_cast<long long>(figures.samplesDone);
    return printed("sample %lld/%lld (number %lld) done after %.2f s, ", done,
                   static_cast<long long>(figures.samplesWanted), static_cast<long long>(firstSample) + done - 1,
                   figures.seconds) +
           rateText(figures.samplesPerSecond()) + ", " + leftText(figures.secondsLeft());
}

ProgressStyle progressStyleFor(bool quiet)
{
    // quiet wins before standard error is examined.
    if (quiet) {
        return ProgressStyle::quiet;
    }
#ifdef _WIN32
    const bool terminal = _isatty(_fileno(stderr)) != 0;
#else
    const bool terminal = isatty(fileno(stderr)) != 0;
#endif
    return terminal ? ProgressStyle::bar : ProgressStyle::lines;
}

ProgressReporter::ProgressReporter(ProgressStyle style, std::FILE* stream, std::int64_t samplesWanted,
                                   double secondsAllowed, std::int64_t firstSample, std::int64_t samplesAtStart)
    : style_(style), stream_(stream), samplesWanted_(samplesWanted), secondsAllowed_(secondsAllowed),
      firstSample_(firstSample), samplesAtStart_(samplesAtStart)
{
}

// Ending the bar in the destructor also leaves a finished line when the reporter is destroyed
// during unwinding.
ProgressReporter::~ProgressReporter() { finish(); }

void ProgressReporter::tileDone(double samplesDone, double seconds)
{
    // A terminal redraw at most ten times a second.
    if (style_ == ProgressStyle::bar && (lastDrawn_ < 0.0 || seconds - lastDrawn_ >= 0.1)) {
        drawBar({samplesDone, samplesWanted_, seconds, secondsAllowed_, static_cast<double>(samplesAtStart_)});
        lastDrawn_ = seconds;
    }
}

void ProgressReporter::sampleDone(std::int64_t samplesDone, double seconds)
{
    const ProgressFigures figures{static_cast<double>(samplesDone), samplesWanted_, seconds, secondsAllowed_,
                                  static_cast<double>(samplesAtStart_)};
    // A whole sample always redraws the bar, with no throttle, and resets the throttle's clock.
    if (style_ == ProgressStyle::bar) {
        drawBar(figures);
        lastDrawn_ = seconds;
    } else if (style_ == ProgressStyle::lines) {
        std::fprintf(stream_, "%s\n", formatSampleLine(figures, firstSample_).c_str());
        std::fflush(stream_);
    }
}

void ProgressReporter::finish()
{
    // Only a drawn bar gets a newline, so ended followed by the destructor ends the line once.
    if (barOpen_) {
        std::fputc('\n', stream_);
        std::fflush(stream_);
        barOpen_ = false;
    }
}

void ProgressReporter::drawBar(const ProgressFigures& figures)
{
    // Back to the line start; spaces cover what a longer earlier line left
    // (no escape sequences, which not every Windows console takes).
    std::string line = formatBar(figures, terminalColumns(stream_));
    // The length is kept before padding, so the next draw pads only as far as this text reached:
    // 60 then 55 characters appends 5 spaces and remembers 55.
    const std::size_t length = line.size();
    if (line.size() < barLength_) {
        line.append(barLength_ - line.size(), ' ');
    }
    barLength_ = length;
    std::fprintf(stream_, "\r%s", line.c_str());
    std::fflush(stream_);
    barOpen_ = true;
}

} // namespace still
