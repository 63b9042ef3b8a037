/*
 * Turns the argument list into a CommandLine. A leading "merge" selects the merge parser, and
 * anything else goes to the render parser. Both parsers walk the arguments through one
 * ArgumentReader, which hands out each option name and then its value, whether the value follows
 * "=" or comes as the next argument. Each option may appear at most once, tracked in a set per
 * parse, and is checked as it is read; rules that tie options together are checked after the loop.
 * Every rejection throws UsageError with a message naming the option and the text given.
 */
#include "tools/still/options.h"

#include "host/config.h"
#include "tools/still/errors.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>

namespace still {
namespace {

// from_chars must consume the whole text: "12x" stops at 'x' and yields none, and so do leading
// spaces, a leading '+', and a value out of the type's range (result_out_of_range). An empty text
// is rejected explicitly as well.
template <typename Number>
std::optional<Number> parseNumber(std::string_view text)
{
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Accepts 1 to most inclusive. "0", "-3" and anything too large for int64 all reach the same
// message, because parseNumber already returns none for text it cannot fit.
std::int64_t parseCount(std::string_view option, std::string_view text, std::int64_t most)
{
    const auto value = parseNumber<std::int64_t>(text);
    if (!value || *value < 1 || *value > most) {
        throw UsageError(std::string(option) + " wants a whole number from 1 to " + std::to_string(most) +
                         ", not \"" + std::string(text) + "\"");
    }
    return *value;
}

// For double, from_chars accepts "inf" and "nan", so isfinite is needed besides the sign check.
// "1e3" parses as 1000 seconds, while "0" and "-1" are rejected.
double parseSeconds(std::string_view text)
{
    const auto value = parseNumber<double>(text);
    if (!value || !std::isfinite(*value) || *value <= 0.0) {
        throw UsageError("--seconds wants a number of seconds above 0, not \"" + std::string(text) + "\"");
    }
    return *value;
}

// Splits at the first 'x' or 'X': "640x480" gives 640 and 480. "640x480x2" fails because "480x2"
// is not a whole number, and "x480" fails on its empty width. render is written only after both
// sides pass, so a bad size leaves it untouched.
void parseSize(std::string_view text, RenderOptions& render)
{
    const auto cross = text.find_first_of("xX");
    // Both failure paths build the same message from this lambda.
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

// Only the name is checked here, through fileKindOf; whether the file or its folder exists is not.
std::filesystem::path parseOut(std::string_view text)
{
    std::filesystem::path file(text);
    if (!fileKindOf(file)) {
        throw UsageError("--out wants a file name ending in .png or .exr, not \"" + std::string(text) + "\"");
    }
    return file;
}

// Splits "--name=value" and "--name value" alike; flags take no value.
class ArgumentReader {
public:
    // Holds a non-owning span, and take() and value() return views into it, so the arguments must
    // outlive the reader and every view it gave out.
    explicit ArgumentReader(std::span<const std::string_view> args) : args_(args) {}

    bool done() const { return next_ >= args_.size(); }

    // The next argument; for "--name=value" the name, keeping the value for value().
    std::string_view take()
    {
        // Resetting pending_ on every take keeps a value that was never used from being read as
        // the next option's value.
        std::string_view arg = args_[next_++];
        pending_.reset();
        if (arg.starts_with("--")) {
            // Only "--" arguments are split, at the first '=': "--out=a=b.png" gives the value
            // "a=b.png", and "--out=" gives an empty value, which the optional keeps apart from no
            // value at all.
            const auto equals = arg.find('=');
            if (equals != std::string_view::npos) {
                pending_ = arg.substr(equals + 1);
                arg = arg.substr(0, equals);
            }
        }
        return arg;
    }

    // With no attached value, the next argument is consumed whatever it looks like, so in "--out
    // --quiet" the file name is "--quiet", which parseOut then rejects.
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

    // Flags never consume the next argument; this only rejects an attached value such as
    // "--quiet=yes".
    void noValue(std::string_view option) const
    {
        if (pending_) {
            throw UsageError(std::string(option) + " takes no value");
        }
    }

private:
    std::span<const std::string_view> args_;
    std::size_t next_ = 0;
    std::optional<std::string_view> pending_;
};

// The key is the name as take() returned it, so "--out=a.png" and "--out b.png" both count as
// "--out".
void once(std::set<std::string, std::less<>>& seen, std::string_view option)
{
    if (!seen.emplace(option).second) {
        throw UsageError(std::string(option) + " is given twice");
    }
}

// --help returns at once, and arguments after it are not checked. A lone "-" is taken as an input,
// not an option, and inputs are not checked for their extension here.
CommandLine parseMerge(ArgumentReader& reader)
{
    CommandLine line;
    line.command = Command::merge;
    std::set<std::string, std::less<>> seen;
    bool haveOut = false;
    while (!reader.done()) {
        const auto arg = reader.take();
        if (arg == "--help" || arg == "-h") {
            line.command = Command::help;
            return line;
        }
        if (arg == "--out") {
            once(seen, arg);
            line.merge.out = parseOut(reader.value(arg));
            haveOut = true;
        } else if (arg == "--quiet") {
            once(seen, arg);
            reader.noValue(arg);
            line.merge.quiet = true;
        } else if (arg.starts_with("-") && arg != "-") {
            throw UsageError("merge does not know the option \"" + std::string(arg) + "\"");
        } else {
            line.merge.inputs.emplace_back(arg);
        }
    }
    // These requirements are checked after the loop, so options and inputs may come in any order.
    if (line.merge.inputs.empty()) {
        throw UsageError("merge needs at least one .exr file to read");
    }
    if (!haveOut) {
        throw UsageError("merge needs --out FILE.png or --out FILE.exr");
    }
    return line;
}

CommandLine parseRender(ArgumentReader& reader)
{
    CommandLine line;
    RenderOptions& render = line.render;
    // Defaults come from the host config before the loop, so an option given later overrides them,
    // and usageText shows the same constants.
    render.samples = maxFrames;
    render.seconds = maxPrecalcSeconds;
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
        } else if (arg == "--samples") {
            once(seen, arg);
            render.samples = parseCount(arg, reader.value(arg), lastDistinctSample);
        } else if (arg == "--seconds") {
            once(seen, arg);
            render.seconds = parseSeconds(reader.value(arg));
        } else if (arg == "--first-sample") {
            once(seen, arg);
            render.firstSample = parseCount(arg, reader.value(arg), lastDistinctSample);
        } else if (arg == "--out") {
            once(seen, arg);
            render.out = parseOut(reader.value(arg));
        } else if (arg == "--dump-textures") {
            once(seen, arg);
            const auto folder = reader.value(arg);
            // "--dump-textures=" or an empty next argument reaches here as an empty view.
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
        } else if (arg.starts_with("-")) {
            throw UsageError("unknown option \"" + std::string(arg) + "\"");
        } else {
            throw UsageError("unexpected argument \"" + std::string(arg) + "\"");
        }
    }
    // A sum file must stay a sum of samples that merge can add to.
    if (render.denoise && (!render.out || fileKindOf(*render.out) != FileKind::png)) {
        // Checked after the loop, so "--out" may come before or after "--denoise"; "--denoise
        // --out a.exr" and "--denoise" alone are both rejected.
        throw UsageError("--denoise needs --out FILE.png");
    }
    // The last sample drawn must still have a seed of its own.
    if (render.firstSample + render.samples - 1 > lastDistinctSample) {
        throw UsageError("--first-sample " + std::to_string(render.firstSample) + " with --samples " +
                         std::to_string(render.samples) + " goes past sample " +
                         std::to_string(lastDistinctSample) + ", the last one with a seed of its own");
    }
    return line;
}

} // namespace

// Names with no stem, such as an empty path, are rejected before the extension is looked at. The
// extension is lowercased so that "Shot.PNG" counts as png; the cast to unsigned char keeps
// tolower defined for bytes above 127.
std::optional<FileKind> fileKindOf(const std::filesystem::path& file)
{
    if (!file.has_stem() || file.filename() == file.extension()) {
        return std::nullopt;
    }
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png") {
        return FileKind::png;
    }
    if (extension == ".exr") {
        return FileKind::exr;
    }
    return std::nullopt;
}

CommandLine parseCommandLine(std::span<const std::string_view> args)
{
    ArgumentReader reader(args);
    // "merge" is recognised only as the first argument and is consumed before parseMerge runs. Any
    // other list, including an empty one, is parsed as a render with its defaults.
    if (!args.empty() && args.front() == "merge") {
        reader.take();
        return parseMerge(reader);
    }
    return parseRender(reader);
}

std::string usageText()
{
    const std::string samples = std::to_string(maxFrames);
    // The seconds default is truncated to a whole number for display only.
    const std::string seconds = std::to_string(static_cast<int>(maxPrecalcSeconds));
    return "Usage:\n"
           "  rezuro-still [options]                   render the picture into a file\n"
           "  rezuro-still merge A.exr B.exr ... --out FILE.png|FILE.exr\n"
           "                                           add sums rendered in separate runs\n"
           "\n"
           "Rendering options:\n"
           "  --size WxH           picture size in pixels (default 1920x1080)\n"
           "  --samples N          stop after N samples per pixel (default " + samples + ")\n"
           "  --seconds S          stop after S seconds, finishing the sample in progress\n"
           "                       (default " + seconds + "); whichever limit comes first ends the run\n"
           "  --first-sample K     number the first sample K, so that runs over K..K+N-1\n"
           "                       add up to one long run (default 1)\n"
           "  --out FILE.png       the average, gamma 1/2.2, 8 bits per channel (default: none)\n"
           "  --out FILE.exr       the float sum of the samples, with their range, for merge\n"
           "  --denoise            denoise the PNG picture, guided by albedo, normal and\n"
           "                       distance layers drawn beside the samples\n"
           "  --dump-textures DIR  write label.png and lettering.png into DIR (default: none);\n"
           "                       without --out nothing is rendered then\n"
           "  --quiet              print nothing but errors (default: progress on stderr,\n"
           "                       shader build lines and the figures on stdout)\n"
           "  --help               this text\n"
           "\n"
           "Merge options:\n"
           "  --out FILE           .png for the average, .exr for the summed file (required)\n"
           "  --quiet              print nothing but errors\n"
           "\n"
           "Without --out and --dump-textures the picture is rendered and only the speed is\n"
           "reported. Exit status: 0 done, 1 failed (nothing written), 2 bad command line.\n";
}

} // namespace still
