/*
 * Checks an OpenEXR header straight from the stream, before OpenEXR parses it. It reads the magic
 * number and the version, and refuses tiled, deep and multi-part files. It then reads attributes
 * until an empty name ends the header; each attribute is a name, a type, a four-byte little-endian
 * size and that many bytes. Each size is compared with the bytes left in the file before its
 * buffer is allocated, and valueProblem compares each value with the layout its type is read by.
 * The first problem found goes into the result's problem field, alongside the version; an empty
 * problem means the whole header passed.
 */
#include "tools/still/imageFiles/exrHeaderBytes.h"

#include <ImfVersion.h>

#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace still {
namespace {

// The types whose values OpenEXR reads by a fixed layout, with its length.
const std::map<std::string_view, std::uint32_t>& fixedLengths()
{
    // Each length is the number of bytes a value of that type takes. For example, box2i is four
    // 4-byte ints (16 bytes) and m44d is sixteen 8-byte doubles (128 bytes).
    static const std::map<std::string_view, std::uint32_t> lengths = {
        {"box2i", 16},  {"box2f", 16},      {"chromaticities", 32}, {"compression", 1}, {"deepImageState", 1},
        {"double", 8},  {"envmap", 1},      {"float", 4},           {"int", 4},         {"keycode", 28},
        {"lineOrder", 1}, {"m33f", 36},     {"m33d", 72},           {"m44f", 64},       {"m44d", 128},
        {"rational", 8}, {"tiledesc", 9},   {"timecode", 8},        {"v2i", 8},         {"v2f", 8},
        {"v2d", 16},    {"v3i", 12},        {"v3f", 12},            {"v3d", 24},
    };
    return lengths;
}

// Builds a little-endian word. The loop starts from the fourth byte, so that byte ends up highest:
// bytes 01 00 00 00 give 1. The caller must leave at least four bytes from at, because nothing
// here checks bounds.
std::uint32_t wordAt(const std::vector<char>& bytes, std::size_t at)
{
    std::uint32_t word = 0;
    for (int i = 3; i >= 0; --i) {
        word = word << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return word;
}

// A channel list: entries of a name (at most 255 bytes, whatever the file's
// flag for long names), its terminating zero and 16 bytes, then an empty
// name; it must end exactly where its size says.
bool channelListFits(const std::vector<char>& value)
{
    constexpr std::size_t longestName = 255;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = at;
        // Finds the name's terminating zero. If no zero comes before the end, the list is cut
        // short.
        while (end < value.size() && value[end] != '\0') {
            ++end;
        }
        if (end == value.size() || end - at > longestName) {
            return false;
        }
        // An empty name ends the list, and it must be the value's last byte. So {0} is an empty
        // list that fits, while {0, x} does not.
        if (end == at) {
            return end + 1 == value.size();
        }
        // Skips the zero and the 16 bytes after the name: a name "R" at 0 ends at 1, so the next
        // entry starts at 18. When at lands exactly on the end, the next pass finds no zero and
        // fails, because the closing empty name is missing.
        at = end + 1 + 16;
        if (at > value.size()) {
            return false;
        }
    }
}

// Strings, each a length and its bytes, filling the size exactly.
bool stringsFit(const std::vector<char>& value)
{
    std::size_t at = 0;
    // An empty value is an empty list and fits.
    while (at < value.size()) {
        if (value.size() - at < 4) {
            return false;
        }
        const std::uint32_t length = wordAt(value, at);
        at += 4;
        // Compared with the bytes left rather than as at + length, so a huge length cannot wrap
        // the sum.
        if (length > value.size() - at) {
            return false;
        }
        at += length;
    }
    return true;
}

// Whether the value of an attribute of type is read by OpenEXR within size.
std::optional<std::string> valueProblem(const std::string& type, const std::vector<char>& value)
{
    // Types with a fixed layout are checked first, by exact size.
    const auto fixed = fixedLengths().find(type);
    if (fixed != fixedLengths().end()) {
        if (value.size() != fixed->second) {
            return "a " + type + " of " + std::to_string(value.size()) + " bytes";
        }
    } else if (type == "chlist") {
        if (!channelListFits(value)) {
            return std::string("a damaged channel list");
        }
    } else if (type == "stringvector") {
        if (!stringsFit(value)) {
            return std::string("a damaged list of strings");
        }
    } else if (type == "floatvector") {
        // Any multiple of 4 fits, zero included.
        if (value.size() % 4 != 0) {
            return std::string("a damaged list of floats");
        }
    } else if (type == "preview") {
        // A preview is a width word, a height word and 4 bytes a pixel: a 2x3 preview needs 8 + 24
        // = 32 bytes. The size check comes first, so neither wordAt nor size - 8 runs below zero.
        // The product is taken in 64 bits so it cannot wrap.
        if (value.size() < 8 ||
            std::uint64_t{wordAt(value, 0)} * wordAt(value, 4) * 4 != value.size() - 8) {
            return std::string("a preview of the wrong size");
        }
    }
    // Anything else (string, and types OpenEXR does not know) is read as its size says.
    return std::nullopt;
}

} // namespace

ExrHeaderBytes checkExrHeaderBytes(std::istream& in, std::uint64_t length)
{
    ExrHeaderBytes result;
    // Each early exit stores its reason and returns the result, which carries the version once it
    // has been read.
    const auto fail = [&result](std::string problem) {
        result.problem = std::move(problem);
        return result;
    };
    // Fails, leaving word untouched, when the stream ends before four bytes.
    const auto readWord = [&in](std::uint32_t& word) {
        std::vector<char> bytes(4);
        if (!in.read(bytes.data(), 4)) {
            return false;
        }
        word = wordAt(bytes, 0);
        return true;
    };
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    // The version is read only after the magic number matches.
    if (!readWord(magic) || magic != static_cast<std::uint32_t>(Imf::MAGIC) || !readWord(version)) {
        return fail("it is not an OpenEXR file");
    }
    result.version = static_cast<int>(version);
    if (Imf::isTiled(result.version) || Imf::isMultiPart(result.version) || Imf::isNonImage(result.version)) {
        return fail("only single-part scanline images are read, and it is tiled, deep or in several parts");
    }
    // The longest name depends on the long-names flag: 31 bytes without it, 255 with it.
    const std::size_t longestName = (version & Imf::LONG_NAMES_FLAG) != 0 ? 255 : 31;
    // A name, up to its terminating zero; nullopt when too long or cut short.
    const auto readName = [&]() -> std::optional<std::string> {
        std::string name;
        for (char c = 0; in.get(c);) {
            if (c == '\0') {
                return name;
            }
            // A name of exactly longestName bytes followed by its zero is accepted. One more
            // non-zero byte fails.
            if (name.size() == longestName) {
                return std::nullopt;
            }
            name += c;
        }
        return std::nullopt;
    };
    for (;;) {
        const auto name = readName();
        if (!name) {
            return fail("its header is damaged (a name cut short or longer than " + std::to_string(longestName) +
                        ")");
        }
        // An empty attribute name ends the header, and the result goes back with an empty problem.
        if (name->empty()) {
            return result;
        }
        const auto type = readName();
        std::uint32_t size = 0;
        if (!type || !readWord(size)) {
            return fail("its header is damaged (attribute " + *name + " cut short)");
        }
        const auto at = static_cast<std::uint64_t>(in.tellg());
        // The value must fit in what is left of the file, checked before the vector is allocated.
        // With length 1000, at 990 and size 20, 20 > 10 fails. The min keeps the subtraction from
        // wrapping when at lies past length.
        if (size > length - std::min(at, length)) {
            return fail("its header is damaged (attribute " + *name + " runs past the end of the file)");
        }
        std::vector<char> value(size);
        if (!in.read(value.data(), static_cast<std::streamsize>(size))) {
            return fail("its header is cut short");
        }
        // valueProblem's phrase completes the sentence, as in "holds a box2i of 12 bytes".
        if (const auto problem = valueProblem(*type, value)) {
            return fail("its header is damaged (attribute " + *name + " holds " + *problem + ")");
        }
    }
}

} // namespace still
