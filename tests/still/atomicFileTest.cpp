#include "testFiles.h"
#include "tools/still/atomicFile.h"
#include "tools/still/errors.h"
#include "tools/still/resultFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

using stilltest::failureOf;

std::string contentOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes text through writeFileAtomically.
void writeText(const std::filesystem::path& target, const std::string& text)
{
    still::writeFileAtomically(target, [&](const std::filesystem::path& to) {
        std::ofstream(to, std::ios::binary) << text;
    });
}

TEST(StillAtomicFile, WritesAndReplacesLeavingNoTemporaryFile)
{
    stilltest::ScratchFolder folder;
    const auto file = folder / "out.png";
    writeText(file, "first");
    writeText(file, "second, longer");
    EXPECT_EQ(contentOf(file), "second, longer");
    writeText(file, "");
    EXPECT_EQ(contentOf(file), "");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.png"});

    still::checkWritable(folder / "later.exr");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.png"});
}

TEST(StillAtomicFile, WritesThroughALinkAndKeepsPermissions)
{
    stilltest::ScratchFolder folder;
    std::filesystem::create_directory(folder / "renders");
    writeText(folder / "renders/final.png", "old");
    chmod((folder / "renders/final.png").c_str(), 0600);
    std::filesystem::create_symlink("renders/final.png", folder / "link.png");
    std::filesystem::create_symlink("renders/new.png", folder / "dangling.png");

    writeText(folder / "link.png", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.png"));
    EXPECT_EQ(contentOf(folder / "renders/final.png"), "new");
    struct stat written {};
    ASSERT_EQ(stat((folder / "renders/final.png").c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 0777, 0600u);

    // A link to a file still to come creates that file.
    writeText(folder / "dangling.png", "made");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "dangling.png"));
    EXPECT_EQ(contentOf(folder / "renders/new.png"), "made");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"dangling.png", "link.png", "renders"}));
}

TEST(StillAtomicFile, FailureLeavesNoFileBehind)
{
    stilltest::ScratchFolder folder;
    std::filesystem::create_directory(folder / "taken.png");
    const std::pair<std::string, std::string> cases[] = {
        {"missing/out.png", "cannot write"},
        {"taken.png", "it is a folder"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        for (const bool probe : {false, true}) {
            const std::string text = failureOf([&, name = name] {
                if (probe) {
                    still::checkWritable(folder / name);
                } else {
                    writeText(folder / name, "content");
                }
            });
            EXPECT_NE(text.find(message), std::string::npos) << text;
            EXPECT_NE(text.find(name), std::string::npos) << text;
            EXPECT_EQ(folder.names(), std::vector<std::string>{"taken.png"});
            EXPECT_TRUE(std::filesystem::is_empty(folder / "taken.png"));
        }
    }

    // A writer that fails leaves the old file as it was.
    writeText(folder / "kept.exr", "old");
    EXPECT_THROW(still::writeFileAtomically(folder / "kept.exr",
                                            [](const std::filesystem::path& to) {
                                                std::ofstream(to) << "half";
                                                throw still::StillError("the writer failed");
                                            }),
                 still::StillError);
    EXPECT_EQ(contentOf(folder / "kept.exr"), "old");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"kept.exr", "taken.png"}));
}

// When only the last step fails, the finished file is what matters most: it
// stays, under a name the message gives.
TEST(StillAtomicFile, AFailedRenameKeepsTheFinishedFile)
{
    stilltest::ScratchFolder folder;
    const auto target = folder / "final.exr";
    const std::string message = failureOf([&] {
        still::writeFileAtomically(target, [&](const std::filesystem::path& to) {
            std::ofstream(to) << "hours of work";
            // Something else takes the name meanwhile, so that the rename fails.
            std::filesystem::create_directory(target);
            std::ofstream(target / "inside") << "x";
        });
    });
    EXPECT_NE(message.find("cannot replace " + target.string()), std::string::npos) << message;
    const auto names = folder.names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "final.exr");
    const std::string& kept = names[1];
    EXPECT_TRUE(kept.starts_with("final.unsaved-") && kept.ends_with(".exr")) << kept;
    EXPECT_NE(message.find("kept as " + (folder / kept).string()), std::string::npos) << message;
    EXPECT_EQ(contentOf(folder / kept), "hours of work");
}

// Renaming over a device node or a FIFO would replace it with a regular file
// (through a link to /dev/null, the system's own): refused, before anything
// is written, with the node left as it was.
TEST(StillAtomicFile, RefusesWhatIsNotARegularFile)
{
    stilltest::ScratchFolder folder;
    ASSERT_EQ(mkfifo((folder / "fifo.png").c_str(), 0644), 0);
    std::filesystem::create_symlink("fifo.png", folder / "toFifo.exr");
    // A device node needs root; the same as /dev/null: character device 1, 3.
    const bool device = mknod((folder / "null.png").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    if (device) {
        std::filesystem::create_symlink("null.png", folder / "toNull.png");
    }
    const std::vector<std::string> before = folder.names();
    std::vector<std::string> targets = {"fifo.png", "toFifo.exr"};
    if (device) {
        targets.insert(targets.end(), {"null.png", "toNull.png"});
    }
    for (const std::string& name : targets) {
        SCOPED_TRACE(name);
        for (const bool probe : {false, true}) {
            const std::string message = failureOf([&] {
                if (probe) {
                    still::checkWritable(folder / name);
                } else {
                    writeText(folder / name, "content");
                }
            });
            EXPECT_NE(message.find("cannot write " + (folder / name).string() + ": it is not a regular file"),
                      std::string::npos)
                << message;
        }
    }
    EXPECT_EQ(folder.names(), before);
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "fifo.png"));
    if (device) {
        EXPECT_TRUE(std::filesystem::is_character_file(folder / "null.png"));
    } else {
        std::printf("(device nodes left out: mknod needs root)\n");
    }
}

// Past the file-size limit (ulimit -f) a write fails with EFBIG, as it would
// on a full disk: the message names the target and the system's reason, the
// temporary file goes and the old file stays.
TEST(StillAtomicFile, AFileSizeLimitFailsTheWriteKeepingTheOldFile)
{
    stilltest::ScratchFolder folder;
    still::SumImage image;
    image.width = 64;
    image.height = 64;
    image.firstSample = image.lastSample = image.sampleCount = 1;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (std::size_t i = 0; i < 64 * 64 * 3; ++i) {
        image.rgb.push_back(value(random)); // noise: no smaller than 12 kB as a PNG
    }
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    for (const std::string name : {"limited.png", "limited.exr"}) {
        SCOPED_TRACE(name);
        writeText(folder / name, "old");
        rlimit limited = before;
        limited.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const std::string message = failureOf([&] { still::writeResult(folder / name, image); });
        setrlimit(RLIMIT_FSIZE, &before);
        EXPECT_EQ(message, "cannot write " + (folder / name).string() + ": " + std::strerror(EFBIG));
        EXPECT_EQ(contentOf(folder / name), "old");
    }
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"limited.exr", "limited.png"}));
}

} // namespace

