// The rezuro-still program under hostile conditions, as a farm node or a
// container running it as root meets them: outputs that are devices or
// FIFOs, a file-size limit, a full disk, crafted headers, non-finite sums
// and a merge onto one of its inputs. Each case must fail with a message
// naming the file and the reason, and leave every file as it was.
#include "programRuns.h"
#include "testFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <limits>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

namespace {

using stilltest::contains;
using stilltest::ProgramRun;
using stilltest::ScratchFolder;
using stilltest::slurp;

// Runs a shell script in folder, with $STILL the program; the script and
// its output are kept apart from the folder.
ProgramRun runScript(const ScratchFolder& folder, const std::string& script)
{
    const ScratchFolder logs;
    std::ofstream(logs / "script.sh") << script << "\n";
    const std::string command = "cd '" + folder.path().string() + "' && STILL='" REZURO_STILL_PROGRAM "' sh '" +
                                (logs / "script.sh").string() + "' >'" + (logs / "out").string() + "' 2>'" +
                                (logs / "err").string() + "'";
    const int raw = std::system(command.c_str());
    ProgramRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(logs / "out");
    run.err = slurp(logs / "err");
    return run;
}

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Parts of one sample each, written with OpenEXR: samples 1 and 2 of a 3x2
// picture, the first pixel of the first part changed by `first`.
void writeParts(const ScratchFolder& folder, float first = 1.0f)
{
    std::vector<float> rgb(18, 0.25f);
    rgb[0] = first;
    stilltest::ExrWriteSettings settings;
    stilltest::writeExrWithOpenExr(folder / "a.exr", 3, 2, rgb, settings);
    settings.sampleRange = {2, 2};
    stilltest::writeExrWithOpenExr(folder / "b.exr", 3, 2, std::vector<float>(18, 0.25f), settings);
}

// No temporary file left, nor anything else.
void expectOnly(const ScratchFolder& folder, const std::vector<std::string>& names)
{
    EXPECT_EQ(folder.names(), names);
}

struct Case {
    const char* what;
    // Prepares the folder; returns why the case cannot run here, or "".
    std::function<std::string(const ScratchFolder&)> prepare;
    std::string script; // run by sh in the folder
    int status;
    std::string error; // in standard error
    std::function<void(const ScratchFolder&, const ProgramRun&)> check;
};

const std::string render = "\"$STILL\" --size 32x18 --samples 1 --quiet ";

std::string makeDevice(const ScratchFolder& folder)
{
    if (mknod((folder / "null.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        return "mknod needs root";
    }
    std::filesystem::create_symlink("null.png", folder / "link.png");
    return "";
}

void expectDeviceKept(const ScratchFolder& folder, const ProgramRun&)
{
    EXPECT_TRUE(std::filesystem::is_character_file(folder / "null.png"));
    expectOnly(folder, {"link.png", "null.png"});
}

std::string writeOld(const ScratchFolder& folder, const std::string& name)
{
    std::ofstream(folder / name) << "old";
    return "";
}

// A tmpfs of 16 kB in a mount namespace of its own (gone with the script):
// the script says what it left there, since nothing outside can see it.
std::string onFullDisk(const std::string& out, const std::string& size)
{
    return "unshare -m true 2>/dev/null || exit 77\n"
           "mkdir disk && unshare -m sh -c '\n"
           "mount -t tmpfs -o size=16k tmpfs disk 2>/dev/null || exit 77\n"
           "cd disk && printf old > " + out + "\n"
           "\"$STILL\" --size " + size + " --samples 1 --quiet --out " + out + "\n"
           "echo status $?; ls -A; cat " + out + "'";
}

const Case cases[] = {
    {"a device node as --out", makeDevice, render + "--out null.png", 1,
     "cannot write null.png: it is not a regular file", expectDeviceKept},
    {"a link to a device as --out", makeDevice, render + "--out link.png", 1,
     "cannot write link.png: it is not a regular file", expectDeviceKept},
    {"a FIFO as --out",
     [](const ScratchFolder& folder) {
         mkfifo((folder / "fifo.exr").c_str(), 0644);
         return std::string();
     },
     render + "--out fifo.exr", 1, "cannot write fifo.exr: it is not a regular file",
     [](const ScratchFolder& folder, const ProgramRun&) {
         EXPECT_TRUE(std::filesystem::is_fifo(folder / "fifo.exr"));
         expectOnly(folder, {"fifo.exr"});
     }},
    {"a file-size limit (ulimit -f)", [](const ScratchFolder& folder) { return writeOld(folder, "old.exr"); },
     "ulimit -f 8; " + render + "--out old.exr", 1, "cannot write old.exr: File too large",
     [](const ScratchFolder& folder, const ProgramRun&) {
         EXPECT_EQ(slurp(folder / "old.exr"), "old");
         expectOnly(folder, {"old.exr"});
     }},
    {"checkpoints past the file-size limit, the picture within it", nullptr,
     // Bytes, whatever the shell's unit: the sum of one sample of 64x36 takes
     // about 16 kB, the PNG of four about 7 kB.
     "\"$STILL\" --size 64x36 --samples 4 --quiet --out ref.png &&"
     " prlimit --fsize=12000 \"$STILL\" --size 64x36 --samples 4 --checkpoint 0.0001 --quiet --out c.png &&"
     " cmp c.png ref.png && echo same",
     0, "warning: 3 of 3 checkpoints could not be saved, the last: cannot write c.partial.exr: File too large",
     [](const ScratchFolder& folder, const ProgramRun& run) {
         EXPECT_EQ(countOf(run.err, "warning: checkpoint not saved: cannot write c.partial.exr: File too large; "
                                    "rendering goes on"),
                   3u)
             << run.err;
         EXPECT_EQ(run.out, "same\n");
         expectOnly(folder, {"c.png", "ref.png"});
     }},
    {"a full disk under an EXR", nullptr, onFullDisk("full.exr", "64x36"), 0,
     "cannot write full.exr: No space left on device",
     [](const ScratchFolder&, const ProgramRun& run) { EXPECT_EQ(run.out, "status 1\nfull.exr\nold"); }},
    {"a full disk under a PNG", nullptr, onFullDisk("full.png", "256x144"), 0,
     "cannot write full.png: No space left on device",
     [](const ScratchFolder&, const ProgramRun& run) { EXPECT_EQ(run.out, "status 1\nfull.png\nold"); }},
    {"merge onto an input by its name",
     [](const ScratchFolder& folder) {
         writeParts(folder);
         return std::string();
     },
     "\"$STILL\" merge a.exr b.exr --out a.exr", 1, "cannot merge into a.exr: it is one of the files merged",
     nullptr},
    {"merge onto an input through a hard link and a symbolic link",
     [](const ScratchFolder& folder) {
         writeParts(folder);
         std::filesystem::create_hard_link(folder / "b.exr", folder / "hard.exr");
         std::filesystem::create_symlink("a.exr", folder / "soft.exr");
         return std::string();
     },
     "\"$STILL\" merge a.exr b.exr --out hard.exr; \"$STILL\" merge a.exr b.exr --out ./soft.exr", 1,
     "cannot merge into ./soft.exr: it is the same file as a.exr",
     [](const ScratchFolder& folder, const ProgramRun& run) {
         EXPECT_TRUE(contains(run.err, "cannot merge into hard.exr: it is the same file as b.exr")) << run.err;
         expectOnly(folder, {"a.exr", "b.exr", "hard.exr", "soft.exr"});
         EXPECT_EQ(stilltest::readExrWithOpenExr(folder / "hard.exr").sampleRange, (std::pair{2, 2}));
     }},
    {"a crafted header through merge and --resume",
     [](const ScratchFolder& folder) {
         stilltest::CraftedExr crafted;
         crafted.width = 40000;
         crafted.height = 40000;
         crafted.compression = 3;
         crafted.linesPerChunk = 16;
         stilltest::writeCraftedExr(folder / "crafted.exr", crafted);
         writeParts(folder);
         return std::string();
     },
     "\"$STILL\" merge a.exr crafted.exr --out m.exr; \"$STILL\" --resume crafted.exr --samples 2 --quiet", 1,
     "its size 40000x40000 is not one rezuro-still renders",
     [](const ScratchFolder& folder, const ProgramRun& run) {
         EXPECT_EQ(countOf(run.err, "crafted.exr is not a sum written by rezuro-still"), 2u) << run.err;
         expectOnly(folder, {"a.exr", "b.exr", "crafted.exr"});
     }},
    {"a NaN and an infinity in a merged sum",
     [](const ScratchFolder& folder) {
         writeParts(folder, std::numeric_limits<float>::quiet_NaN());
         std::filesystem::rename(folder / "a.exr", folder / "nan.exr");
         writeParts(folder, std::numeric_limits<float>::infinity());
         std::filesystem::rename(folder / "a.exr", folder / "inf.exr");
         writeParts(folder);
         return std::string();
     },
     "\"$STILL\" merge nan.exr b.exr --out nan.png --quiet && \"$STILL\" merge inf.exr b.exr --out inf.png --quiet"
     " && \"$STILL\" merge a.exr b.exr --out clean.png --quiet",
     0, "",
     [](const ScratchFolder& folder, const ProgramRun&) {
         // Each stays in its pixel: black and white, the rest as without it.
         const auto clean = stilltest::readPngWithLibpng(folder / "clean.png").rgb;
         for (const auto& [name, shown] : {std::pair{"nan.png", 0}, std::pair{"inf.png", 255}}) {
             SCOPED_TRACE(name);
             auto expected = clean;
             expected[0] = static_cast<std::uint8_t>(shown);
             EXPECT_EQ(stilltest::readPngWithLibpng(folder / name).rgb, expected);
         }
     }},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

// One test per case, each in a process of its own (under the sanitizers a
// case takes seconds).
class StillHostileCase : public testing::TestWithParam<Case> {};

TEST_P(StillHostileCase, FailsCleanlyAndKeepsTheFiles)
{
    const Case& c = GetParam();
    ScratchFolder folder;
    if (c.prepare) {
        if (const std::string skip = c.prepare(folder); !skip.empty()) {
            GTEST_SKIP() << skip;
        }
    }
    const std::vector<std::string> before = folder.names();
    const ProgramRun run = runScript(folder, c.script);
    if (run.status == 77) {
        GTEST_SKIP() << "a mount namespace and a tmpfs are not permitted here";
    }
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(contains(run.err, c.error)) << run.err;
    if (c.check) {
        c.check(folder, run);
    } else {
        EXPECT_EQ(folder.names(), before);
    }
}

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    std::string name;
    bool capital = true;
    for (const char* at = info.param.what; *at != '\0'; ++at) {
        if (std::isalnum(static_cast<unsigned char>(*at))) {
            name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(*at))) : *at;
            capital = false;
        } else {
            capital = true;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(StillHostileFiles, StillHostileCase, testing::ValuesIn(cases), caseName);

// A signal after the last sample, while the picture is denoised and written,
// lets the files be finished: the run is complete, says so and exits with 0.
TEST(StillHostileFiles, ASignalAfterTheLastSampleLetsTheRunFinish)
{
    ScratchFolder folder;
    stilltest::RunningStill still(folder, "--size 160x90 --samples 1 --denoise --out done.png");
    ASSERT_TRUE(still.waitForError("sample 1/1"));
    still.signal(SIGTERM);
    const ProgramRun run = still.finish();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "signal 15 came after the last sample; the run is complete")) << run.err;
    EXPECT_EQ(stilltest::readPngWithLibpng(folder / "done.png").rgb.size(), 160u * 90 * 3);
    expectOnly(folder, {"done.png"});
}

} // namespace

