/*
 * Turns the program's arguments into a CommandLine for the render command or, when the first
 * argument is "merge", for the merge command. An ArgumentReader hands out each option and its
 * value, whether written as "--name=value" or "--name value"; a small parse function checks each
 * value, and a set of names already seen refuses any option given twice. Once the loop ends, the
 * parser checks how the options combine and fills in defaults that depend on which options were
 * given. An unknown option raises a UsageError that can suggest the nearest known name, found by
 * edit distance over that command's option table.
 */
#include "tools/still/commandLine.h"

#include "host/config.h"
#include "tools/still/errors.h"
#include "tools/still/numberText.h"
#include "tools/still/renderPlan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace still {
namespace {

// Every option each command knows, for "did you mean".
constexpr std::string_view renderOptionNames[] = {
    "--size",       "--samples",   "--seconds",   "--first-sample", "--out",    "--no-out",
    "--resume",     "--continue",  "--checkpoint", "--png-depth",   "--dump-textures", "--quiet",
    "--denoise",    "--raw-out",   "--no-layers", "--help",      "--version",      "--progress", "--preview",
    "--stats",
};
// Only the options parseMerge accepts, so a slip in a merge line is never matched to a render-only
// option such as --size.
constexpr std::string_view mergeOptionNames[] = {"--out",      "--allow-gaps", "--denoise", "--raw-out", "--png-depth",
                                                 "--quiet",    "--progress",   "--stats",   "--help"};

// Edits (a letter added, dropped, changed, or two neighbours swapped) that
// turn a into b.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    // d[i][j] is the number of edits that turn the first i letters of a into the first j letters
    // of b.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // Turning i letters into none takes i deletions.
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    // Turning no letters into j letters takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            // The cheapest of three moves: drop a letter of a, add a letter of b, or keep or
            // change the letter in this position (free when the two letters match).
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Two neighbouring letters that match b in swapped order count as one edit, not two:
            // "samlpes" against "samples" gives 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    // The bottom-right cell covers both whole strings.
    return d[a.size()][b.size()];
}

// The known option typed is most likely a slip for: the only one it begins,
// or the nearest within a few edits (fewer for short names); "" for none.
std::string closestOption(std::string_view typed, std::span<const std::string_view> known)
{
    // Strips the leading dashes so that they never count as edits: "--out" becomes "out". A name
    // made only of dashes becomes empty, because npos is clamped to the name's size.
    const auto bare = [](std::string_view name) { return name.substr(std::min(name.find_first_not_of('-'), name.size())); };
    const std::string_view word = bare(typed);
    // "-" or "--" alone has no letters to compare, so nothing is suggested for it.
    if (word.empty()) {
        return "";
    }
    std::string_view best;
    // npos starts as the largest size_t, so the first name always becomes the best so far.
    std::size_t bestDistance = std::string_view::npos;
    // Counts the names that begin with the typed word. The prefix fallback below uses this count.
    int beginning = 0;
    std::string_view begun;
    for (const std::string_view name : known) {
        if (bare(name).starts_with(word)) {
            ++beginning;
            begun = name;
        }
        const std::size_t distance = editDistance(word, bare(name));
        // Strict less-than: on a tie, the name that comes first in the table is kept.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = name;
        }
    }
    // The edits allowed are a third of the best name's length, clamped to 1..2. "out" (3 letters)
    // allows 1 and "samples" (7) allows 2, so "--sise" (1 edit from "size") gets a suggestion.
    const std::size_t allowed = std::min<std::size_t>(2, std::max<std::size_t>(1, bare(best).size() / 3));
    if (bestDistance <= allowed) {
        return std::string(best);
    }
    // Fallback for a short word that is too far from every name: it is used only when exactly one
    // name begins with the word and the word has at least 3 letters. "--chec" is 6 edits from
    // "checkpoint" but begins only that name, so it is suggested; "--pr" gets nothing.
    return beginning == 1 && word.size() >= 3 ? std::string(begun) : "";
}

// Builds the error but does not throw it; each caller throws what this returns.
UsageError unknownOption(const std::string& message, std::string_view typed, std::span<const std::string_view> known)
{
    const std::string closest = closestOption(typed, known);
    return UsageError(closest.empty() ? message : message + "; did you mean " + closest + "?");
}

// Both bounds are inclusive, so "0" is refused, and so is any value that parseNumber rejects.
std::int64_t parseCount(std::string_view option, std::string_view text, std::int64_t most)
{
    const auto value = parseNumber<std::int64_t>(text);
    if (!value || *value < 1 || *value > most) {
        throw UsageError(std::string(option) + " wants a whole number from 1 to " + std::to_string(most) +
                         ", not \"" + std::string(text) + "\"");
    }
    return *value;
}

// 0 is accepted and means no checkpoints; negative numbers, NaN and infinity are refused.
double parseMinutes(std::string_view text)
{
    const auto value = parseNumber<double>(text);
    if (!value || !std::isfinite(*value) || *value < 0.0) {
        throw UsageError("--checkpoint wants a number of minutes, 0 for never, not \"" + std::string(text) + "\"");
    }
    return *value;
}

// Compares the exact text, so "08" or "16.0" is refused.
int parsePngBits(std::string_view text)
{
    if (text != "8" && text != "16") {
        throw UsageError("--png-depth wants 8 or 16, not \"" + std::string(text) + "\"");
    }
    return text == "8" ? 8 : 16;
}

// Unlike --checkpoint, zero is refused here: the limit must be above 0.
double parseSeconds(std::string_view text)
{
    const auto value = parseNumber<double>(text);
    if (!value || !std::isfinite(*value) || *value <= 0.0) {
        throw UsageError("--seconds wants a number of seconds above 0, not \"" + std::string(text) + "\"");
    }
    return *value;
}

// Splits at the first 'x' or 'X': "1920x1080" gives width "1920" and height "1080". Both must
// parse as ints from 1 to largestSide, or the whole text is refused.
void parseSize(std::string_view text, RenderOptions& render)
{
    const auto cross = text.find_first_of("xX");
    // Builds the message only when it is needed; each failure path throws the result.
    const auto bad = [&] {
        return UsageError("--size wants WIDTHxHEIGHT, each from 1 to " + std::to_string(largestSide) + ", not \"" +
                          std::string(text) + "\"");
    };
    if (cross == std::string_view::npos) {
        throw bad();
    }
    const auto width = parseNumber<int>(text.substr(0, cross));
    const auto height = parseNumber<int>(text.substr(cross + 1));
    if (!width || !height || *width < 1 || *height < 1 || *width > largestSide || *height > largestSide) {
        throw bad();
    }
    render.width = *width;
    render.height = *height;
}

// Exact lower-case words only: "JSON" is refused.
ProgressForm parseProgress(std::string_view text)
{
    if (text == "json") {
        return ProgressForm::json;
    }
    if (text == "bar") {
        return ProgressForm::bar;
    }
    if (text == "lines") {
        return ProgressForm::lines;
    }
    throw UsageError("--progress wants json, bar or lines, not \"" + std::string(text) + "\"");
}

double parsePreviewSeconds(std::string_view text)
{
    const auto value = parseNumber<double>(text);
    if (!value || !std::isfinite(*value) || *value <= 0.0) {
        throw UsageError("--preview wants a number of seconds above 0, not \"" + std::string(text) + "\"");
    }
    return *value;
}

// Only an empty name is refused, as "--stats=" would give. The path itself is not checked here.
std::filesystem::path parseStats(std::string_view text)
{
    if (text.empty()) {
        throw UsageError("--stats needs a file name");
    }
    return std::filesystem::path(text);
}

// Any extension that fileKindOf recognises is accepted, PNG or EXR.
std::filesystem::path parseOut(std::string_view text)
{
    std::filesystem::path file(text);
    if (!fileKindOf(file)) {
        throw UsageError("--out wants a file name ending in .png or .exr, not \"" + std::string(text) + "\"");
    }
    return file;
}

// Stricter than parseOut: the raw picture can only be a PNG.
std::filesystem::path parseRawOut(std::string_view text)
{
    std::filesystem::path file(text);
    if (fileKindOf(file) != FileKind::png) {
        throw UsageError("--raw-out wants a file name ending in .png, not \"" + std::string(text) + "\"");
    }
    return file;
}

// --raw-out goes with --denoise, to a file of its own.
void checkRawOut(const std::optional<std::filesystem::path>& rawOut, bool denoise,
                 const std::optional<std::filesystem::path>& out)
{
    // With no --raw-out there is nothing to check, whatever --denoise says.
    if (!rawOut) {
        return;
    }
    if (!denoise) {
        throw UsageError("--raw-out needs --denoise (without it, --out is the raw picture)");
    }
    // Compares the paths only after lexical normalisation, so "./a.png" and "a.png" count as the
    // same file.
    if (out && rawOut->lexically_normal() == out->lexically_normal()) {
        throw UsageError("--raw-out and --out name the same file");
    }
}

// Splits "--name=value" and "--name value" alike; flags take no value.
class ArgumentReader {
public:
    // Keeps a view of the caller's span, so the arguments must outlive the reader.
    explicit ArgumentReader(std::span<const std::string_view> args) : args_(args) {}

    bool done() const { return next_ >= args_.size(); }

    // The next argument; for "--name=value" the name, keeping the value for value().
    std::string_view take()
    {
        // Clearing pending_ on each take keeps a value left from an earlier "--name=value" from
        // being read as the value of the next option.
        std::string_view arg = args_[next_++];
        pending_.reset();
        // Only arguments beginning with "--" are split, so "-h" and a merge input such as
        // "a=b.exr" are kept whole.
        if (arg.starts_with("--")) {
            const auto equals = arg.find('=');
            if (equals != std::string_view::npos) {
                pending_ = arg.substr(equals + 1);
                arg = arg.substr(0, equals);
            }
        }
        return arg;
    }

    // Takes the value split off "--name=value" first. Otherwise it takes the next argument
    // whatever it looks like: "--out --quiet" takes "--quiet" as the file name, which parseOut
    // then refuses.
    std::string_view value(std::string_view option)
    {
        if (pending_) {
            const auto v = *pending_;
            pending_.reset();
            return v;
        }
        if (done()) {
            throw UsageError(std::string(option) + " needs a value");
        }
        return args_[next_++];
    }

    // Each flag must call this after take, or "--quiet=yes" would be accepted with its value
    // silently dropped.
    void noValue(std::string_view option) const
    {
        if (pending_) {
            throw UsageError(std::string(option) + " takes no value");
        }
    }

private:
    std::span<const std::string_view> args_;
    std::size_t next_ = 0;
    // The value split off the current "--name=value", until value() uses it or the next take
    // clears it.
    std::optional<std::string_view> pending_;
};

// Keyed by the name as take returns it, so "--out=a.png" followed by "--out b.png" is caught as
// the same option given twice.
void once(std::set<std::string, std::less<>>& seen, std::string_view option)
{
    if (!seen.emplace(option).second) {
        throw UsageError(std::string(option) + " is given twice");
    }
}

CommandLine parseMerge(ArgumentReader& reader)
{
    CommandLine line;
    line.command = Command::merge;
    std::set<std::string, std::less<>> seen;
    bool haveOut = false;
    while (!reader.done()) {
        const auto arg = reader.take();
        // Help returns at once: the arguments after it are not read, so their errors are not
        // reported.
        if (arg == "--help" || arg == "-h") {
            line.command = Command::help;
            return line;
        }
        if (arg == "--out") {
            once(seen, arg);
            // Records that --out was given; the check that merge has an output comes after the
            // loop.
            line.merge.out = parseOut(reader.value(arg));
            haveOut = true;
        } else if (arg == "--allow-gaps") {
            once(seen, arg);
            reader.noValue(arg);
            line.merge.allowGaps = true;
        } else if (arg == "--denoise") {
            once(seen, arg);
            reader.noValue(arg);
            line.merge.denoise = true;
        } else if (arg == "--raw-out") {
            once(seen, arg);
            line.merge.rawOut = parseRawOut(reader.value(arg));
        } else if (arg == "--png-depth") {
            once(seen, arg);
            line.merge.pngBits = parsePngBits(reader.value(arg));
        } else if (arg == "--quiet") {
            once(seen, arg);
            reader.noValue(arg);
            line.merge.quiet = true;
        } else if (arg == "--progress") {
            once(seen, arg);
            line.merge.progress = parseProgress(reader.value(arg));
        } else if (arg == "--stats") {
            once(seen, arg);
            line.merge.stats = parseStats(reader.value(arg));
        } else if (arg.starts_with("-") && arg != "-") {
            throw unknownOption("merge does not know the option \"" + std::string(arg) + "\"", arg, mergeOptionNames);
        } else {
            // Inputs are kept in the order given; their extensions are not checked here.
            line.merge.inputs.emplace_back(arg);
        }
    }
    // These checks run only after every argument is read, so a bad option is reported before a
    // missing input or a missing --out.
    if (line.merge.inputs.empty()) {
        throw UsageError("merge needs at least one .exr file to read");
    }
    if (!haveOut) {
        throw UsageError("merge needs --out FILE.png or --out FILE.exr");
    }
    checkRawOut(line.merge.rawOut, line.merge.denoise, line.merge.out);
    return line;
}

CommandLine parseRender(ArgumentReader& reader)
{
    CommandLine line;
    RenderOptions& render = line.render;
    // The default sample count; --samples replaces it below.
    render.samples = maxFrames;
    std::set<std::string, std::less<>> seen;
    while (!reader.done()) {
        const auto arg = reader.take();
        if (arg == "--help" || arg == "-h") {
            line.command = Command::help;
            return line;
        }
        if (arg == "--size") {
            once(seen, arg);
            parseSize(reader.value(arg), render);
            render.sizeGiven = true;
        } else if (arg == "--samples") {
            once(seen, arg);
            render.samples = parseCount(arg, reader.value(arg), lastDistinctSample);
            render.samplesGiven = true;
        } else if (arg == "--seconds") {
            once(seen, arg);
            render.seconds = parseSeconds(reader.value(arg));
        } else if (arg == "--first-sample") {
            once(seen, arg);
            render.firstSample = parseCount(arg, reader.value(arg), lastDistinctSample);
            render.firstSampleGiven = true;
        } else if (arg == "--out") {
            once(seen, arg);
            render.out = parseOut(reader.value(arg));
        } else if (arg == "--resume") {
            once(seen, arg);
            const std::filesystem::path file(reader.value(arg));
            const auto kind = fileKindOf(file);
            // A PNG given to --resume is refused with the name of its partial sum, because the sum
            // is kept in an EXR beside the picture.
            if (kind == FileKind::png) {
                throw UsageError("--resume wants the sum, an .exr file, not the picture \"" + file.string() +
                                 "\" (its sum, when kept, is " + partialSumFileFor(file).string() + ")");
            }
            if (kind != FileKind::exr) {
                throw UsageError("--resume wants an .exr file written by rezuro-still, not \"" + file.string() + "\"");
            }
            render.resume = file;
        } else if (arg == "--no-out") {
            once(seen, arg);
            reader.noValue(arg);
            render.noOut = true;
        } else if (arg == "--continue") {
            once(seen, arg);
            reader.noValue(arg);
            render.continueFromOut = true;
        } else if (arg == "--checkpoint") {
            once(seen, arg);
            render.checkpointMinutes = parseMinutes(reader.value(arg));
        } else if (arg == "--png-depth") {
            once(seen, arg);
            render.pngBits = parsePngBits(reader.value(arg));
        } else if (arg == "--dump-textures") {
            once(seen, arg);
            const auto folder = reader.value(arg);
            if (folder.empty()) {
                throw UsageError("--dump-textures needs a folder");
            }
            render.dumpTextures = std::filesystem::path(folder);
        } else if (arg == "--quiet") {
            once(seen, arg);
            reader.noValue(arg);
            render.quiet = true;
        } else if (arg == "--denoise") {
            once(seen, arg);
            reader.noValue(arg);
            render.denoise = true;
        } else if (arg == "--raw-out") {
            once(seen, arg);
            render.rawOut = parseRawOut(reader.value(arg));
        } else if (arg == "--no-layers") {
            once(seen, arg);
            reader.noValue(arg);
            render.layers = false;
        } else if (arg == "--progress") {
            once(seen, arg);
            render.progress = parseProgress(reader.value(arg));
        } else if (arg == "--preview") {
            once(seen, arg);
            render.previewSeconds = parsePreviewSeconds(reader.value(arg));
        } else if (arg == "--stats") {
            once(seen, arg);
            render.stats = parseStats(reader.value(arg));
        } else if (arg.starts_with("-")) {
            throw unknownOption("unknown option \"" + std::string(arg) + "\"", arg, renderOptionNames);
        } else {
            // Render takes no positional arguments at all.
            throw UsageError("unexpected argument \"" + std::string(arg) + "\"");
        }
    }
    // The combination rules are checked in this order, and the first one broken is the error
    // reported.
    if (render.noOut && render.out) {
        throw UsageError("--no-out and --out do not go together");
    }
    if (render.continueFromOut && !render.out) {
        throw UsageError("--continue needs --out: the file whose render it goes on with");
    }
    if (render.continueFromOut && render.resume) {
        throw UsageError("--continue and --resume do not go together (--continue resumes from --out)");
    }
    if (render.denoise && !render.out) {
        throw UsageError("--denoise needs --out FILE.png or --out FILE.exr");
    }
    checkRawOut(render.rawOut, render.denoise, render.out);
    // --denoise relies on the feature layers, so it cannot go with --no-layers.
    if (render.denoise && !render.layers) {
        throw UsageError("--denoise needs the feature layers that --no-layers leaves out");
    }
    // A sample count asked for, or a render to finish, is worth any time it
    // takes; the program's own time limit applies only to a run that names
    // none of them.
    if (!seen.contains("--seconds")) {
        // "--samples 64" with no --seconds gets no time limit, and a plain run gets
        // maxPrecalcSeconds. "--continue" alone also gets the limit, since only --samples and
        // --resume lift it.
        const bool timeUnlimited = seen.contains("--samples") || seen.contains("--resume");
        render.seconds = timeUnlimited ? std::numeric_limits<double>::infinity() : maxPrecalcSeconds;
    }
    return line;
}

} // namespace

// Only the very first argument is checked for "merge": "--quiet merge" goes to the render parser,
// which refuses "merge" as an unexpected argument.
CommandLine parseCommandLine(std::span<const std::string_view> args)
{
    ArgumentReader reader(args);
    if (!args.empty() && args.front() == "merge") {
        // Skips the word "merge" so that parseMerge starts at the first option.
        reader.take();
        return parseMerge(reader);
    }
    return parseRender(reader);
}

// Scans the raw words without parsing them, so it gives an answer even for a line that
// parseCommandLine rejects. Only "--progress=json" and "--progress json" match.
bool asksForJsonProgress(std::span<const std::string_view> args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--progress=json" || (args[i] == "--progress" && i + 1 < args.size() && args[i + 1] == "json")) {
            return true;
        }
    }
    return false;
}

std::string usageText()
{
    const std::string samples = std::to_string(maxFrames);
    // The default limit is truncated to whole seconds for the text.
    const std::string seconds = std::to_string(static_cast<int>(maxPrecalcSeconds));
    return "Usage:\n"
           "  rezuro-still [options]                   render the picture into a file\n"
           "  rezuro-still merge A.exr B.exr ... --out FILE.png|FILE.exr\n"
           "                                           add sums rendered in separate runs\n"
           "\n"
           "Rendering options:\n"
           "  --size WxH           picture size in pixels (default 1920x1080)\n"
           "  --samples N          samples per pixel to render (default " + samples + ")\n"
           "  --seconds S          stop after S seconds, finishing the sample in progress\n"
           "                       (default: no limit with --samples or --resume, else " + seconds + ")\n"
           "  --first-sample K     number the first sample K, so that runs over K..K+N-1\n"
           "                       add up to one long run (default 1)\n"
           "  --out FILE.png       the average, gamma 1/2.2 (default: rezuro.png in the\n"
           "                       current folder, or rezuro-2.png, -3... if that is taken)\n"
           "  --out FILE.exr       the average as floats in R, G, B, with the feature layers\n"
           "                       albedo.R/G/B and normal.X/Y/Z (averages too); the exact\n"
           "                       float sums for merge and --resume, with their sample\n"
           "                       range, under rezuro.sum.* and rezuro.*\n"
           "  --no-out             write nothing, to measure the speed (default: write --out)\n"
           "  --no-layers          leave the feature layers out of the EXR (each sample\n"
           "                       costs about a tenth less); resuming a file without\n"
           "                       them leaves them out too\n"
           "  --denoise            denoise the picture, guided by albedo, normal and\n"
           "                       distance layers drawn beside the samples; an EXR shows\n"
           "                       it in R, G, B and keeps the raw average as raw.R/G/B\n"
           "                       and the sums; a PNG's sum (FILE.partial.exr) keeps the\n"
           "                       layers for --resume\n"
           "  --raw-out FILE.png   with --denoise, also write the picture before denoising\n"
           "  --png-depth BITS     8 or 16 bits per channel in a PNG (default 8)\n"
           "  --checkpoint MINUTES\n"
           "                       save the sum so far this often, into the --out EXR or\n"
           "                       FILE.partial.exr beside a PNG (default 10; 0: never)\n"
           "  --resume FILE.exr    continue the sum in FILE (default: none): its size and\n"
           "                       first sample carry over, --out defaults to FILE; it runs\n"
           "                       to the samples its run was asked for (--samples N: other)\n"
           "  --continue           go on from the sum an earlier run of this same command\n"
           "                       kept in --out (or FILE.partial.exr beside a PNG); start\n"
           "                       afresh when there is none, stop at once when it is\n"
           "                       complete, refuse (status 2) a file of another render\n"
           "  --dump-textures DIR  write label.png and lettering.png into DIR (default: none);\n"
           "                       without --out nothing is rendered then\n"
           "  --quiet              print nothing but errors (default: progress on stderr,\n"
           "                       shader build lines and the figures on stdout), and\n"
           "                       the progress only when --progress names its form\n"
           "  --progress FORM      bar, lines (for a log) or json (events for programs,\n"
           "                       errors too) (default: bar on a terminal, else lines)\n"
           "  --preview SECONDS    write the picture so far this often into the --out PNG,\n"
           "                       or FILE.preview.png beside an EXR (default: none);\n"
           "                       denoised with --denoise\n"
           "  --stats FILE.json    write the run's figures (version, size, samples, time,\n"
           "                       speed, files, exit status) at its end (default: none)\n"
           "  --help               this text\n"
           "  --version            the version and the commit it was built from\n"
           "\n"
           "Merge options:\n"
           "  --out FILE           .png for the average, .exr for the average and the sums\n"
           "                       of the merged file (required)\n"
           "  --allow-gaps         merge even when samples between the files are missing\n"
           "  --denoise            denoise the picture, guided by the files' feature layers\n"
           "                       (an EXR keeps the raw average as raw.R/G/B)\n"
           "  --raw-out FILE.png   with --denoise, also write the picture before denoising\n"
           "  --png-depth BITS     8 or 16 bits per channel in a PNG (default 8)\n"
           "  --quiet              print nothing but errors\n"
           "  --progress FORM      json: start and end as JSON lines on stderr, errors\n"
           "                       too; bar or lines: as without it\n"
           "  --stats FILE.json    write the merge's figures at its end (default: none)\n"
           "\n"
           "Samples are per pixel: \"samples/s\" is samples per pixel per second.\n"
           "Ctrl+C, SIGTERM or SIGHUP stops at the next tile and writes every sample done\n"
           "(a PNG run also writes FILE.partial.exr for --resume); a second signal stops at\n"
           "once; after the last sample, the files are finished and the run is done. A\n"
           "checkpoint that cannot be written is a warning: the run goes on.\n"
           "Exit status: 0 done, 1 failed (the file that failed is as it was; checkpoints\n"
           "saved before stay), 2 bad command line or a file of another render for\n"
           "--continue, 128 + N stopped by signal N.\n";
}

} // namespace still
