// Test helpers: a scratch folder, and PNG and OpenEXR files read and written
// directly with libpng and OpenEXR, apart from the tool's own file code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stilltest {

// What action throws, or "(no failure)".
std::string failureOf(const std::function<void()>& action);

// A fresh folder, removed with everything in it at the end of the test.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // The names of the files in it, sorted.
    std::vector<std::string> names() const;

private:
    std::filesystem::path path_;
};

struct RgbPicture {
    int width = 0;
    int height = 0;
    int bits = 8;
    std::vector<std::uint8_t> rgb;    // top row first, for 8 bits
    std::vector<std::uint16_t> rgb16; // likewise, for 16 bits
};

// Read with libpng as stored (RGB, 8 or 16 bits); fails the test (and returns
// an empty picture) on error.
RgbPicture readPngWithLibpng(const std::filesystem::path& file);

struct ExrContents {
    int width = 0;
    int height = 0;
    std::vector<float> rgb; // top row first
    // Every other channel by name, one float per pixel, top row first.
    std::map<std::string, std::vector<float>> layers;
    std::optional<std::pair<int, int>> sampleRange;
    std::optional<int> sampleCount;
    std::string compression; // "none", "zip", ...
    std::vector<std::string> channels; // as stored, sorted
    bool allFloat = true;              // every channel FLOAT
    // The sums whatever the layout: rezuro.sum.R/G/B, or R, G, B in a file
    // from before the means were shown; the layers' sums by the names the
    // tool gives them (albedo.R from rezuro.sum.albedo.R, rezuro.distance).
    std::vector<float> sumRgb;
    std::map<std::string, std::vector<float>> sumLayers;
};

// Read with OpenEXR; throws whatever OpenEXR throws.
ExrContents readExrWithOpenExr(const std::filesystem::path& file);

// Which feature layers an older copy keeps: all of them, or only those
// drawn before the layer of samples that brought light, or before the gloss
// and smoke layers too: a file as users kept them from then.
enum class OlderLayers { asTheyAre, beforeLit, beforeGloss };

// Copies a sum file into the layout rezuro-still wrote before the means
// were shown: the sums in R, G, B and under the layers' own names, no
// rezuro.sum. channels, the attributes and compression as they were.
void writeOlderLayoutCopy(const std::filesystem::path& from, const std::filesystem::path& to,
                          OlderLayers layers = OlderLayers::asTheyAre);

struct ExrWriteSettings {
    bool zip = false;                // ZIP compression instead of none
    bool half = false;               // HALF channels instead of FLOAT
    bool alpha = false;              // an A channel too
    bool piz = false;                // PIZ compression
    bool noBlue = false;             // no B channel
    bool ourAttributes = true;       // the sample range and count
    std::pair<int, int> sampleRange{1, 1};
    int sampleCount = 1;
};

// Writes rgb (top row first) with OpenEXR.
void writeExrWithOpenExr(const std::filesystem::path& file, int width, int height, const std::vector<float>& rgb,
                         const ExrWriteSettings& settings);

// An OpenEXR header built byte by byte, for files no library would write: a
// scanline header with R, G, B and our attributes, then, unless left out, a
// table of line offsets all pointing past it, and no pixels.
struct CraftedExr {
    struct Attribute {
        std::string name;
        std::string type;
        std::string value;
        std::optional<std::uint32_t> declaredSize; // the value's length unless given
    };
    int width = 4;
    int height = 4;
    int compression = 0;   // as stored: 0 none, 3 ZIP...
    int linesPerChunk = 1; // 1 for none, 16 for ZIP
    int versionFlags = 0;  // 0x200 tiled, 0x1000 several parts...
    bool offsetTable = true;
    std::vector<Attribute> extra; // after the usual ones
};

std::string craftedExrBytes(const CraftedExr& crafted);
void writeCraftedExr(const std::filesystem::path& file, const CraftedExr& crafted);

} // namespace stilltest
