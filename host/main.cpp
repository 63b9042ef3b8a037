// The program's entry. With no arguments it runs (rezuroMain), reading no
// command line, environment or files. `--help` and `--version` are answered
// without opening anything; any other argument is refused.
#include "host/displayAdvice.h"
#include "host/runLoop.h"
#include "version/version.h"

#include <cstdio>
#include <cstring>

// Printed as is by --help, so its options, keys and exit codes must be kept in step with the
// checks below and with rezuroMain's results.
static const char helpText[] =
    "Usage: rezuro [--help | --version]\n"
    "\n"
    "Renders a procedural still life on the GPU by progressive path tracing,\n"
    "fullscreen at 1920 x 1080: every frame adds one sample per pixel and shows the\n"
    "average, so the picture starts noisy and clears the longer it runs. The\n"
    "terminal shows a report, a dot per frame and the frame rate every 40 frames.\n"
    "\n"
    "Options:\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and the commit it was built from, and exit\n"
    "\n"
    "Keys:\n"
    "  Esc or Alt+F4 (or Ctrl+C in the terminal) end the run after the frame in\n"
    "  progress and one more, and give back the display mode. A second Ctrl+C ends\n"
    "  it at once.\n"
    "\n"
    "Requirements:\n"
    "  A display that offers 1920 x 1080 and an OpenGL 4.6 compatibility driver\n"
    "  (Mesa's software renderer will do, slowly). To render the picture into a\n"
    "  file, with or without a display, use rezuro-still.\n"
    "\n"
    "Exit status:\n"
    "  0 the run ended as asked; 1 it could not start (no display, no 1920 x 1080\n"
    "  mode, no OpenGL window); 2 a bad command line; 128 + N ended at once by\n"
    "  signal N.\n";

int main(int argc, char** argv)
{
    // With no arguments the program runs. The advice is printed after rezuroMain returns, so it
    // comes after anything start-up wrote to standard error, and the exit code passes through
    // unchanged.
    if (argc <= 1) {
        const int exitCode = rezuroMain();
        adviseWhenNoDisplay();
        return exitCode;
    }
    // Options match only exactly and only as the sole argument; `--help extra` falls through to
    // the error path with status 2.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(helpText, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", rezuro::versionLine("rezuro").c_str());
        return 0;
    }
    // A single unknown argument is quoted back; two or more get the count message instead. Both
    // end with the hint and status 2, the bad-command-line code in the help text.
    if (argc == 2)
        std::fprintf(stderr, "rezuro: unknown argument \"%s\"\n", argv[1]);
    else
        std::fprintf(stderr, "rezuro: takes one argument at most\n");
    std::fputs("Try 'rezuro --help'.\n", stderr);
    return 2;
}
