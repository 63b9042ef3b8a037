/*
 * Writes the shader text to a temporary file named after the process, runs glslangValidator on it
 * through a pipe, collects everything it prints and deletes the file afterwards.
 */
#include "glslValidator.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

bool glslValidatorFound()
{
    // A path containing NOTFOUND is how the build reports that it could not find the tool.
    return std::string(GLSLANG_VALIDATOR).find("NOTFOUND") == std::string::npos;
}

int validateFragmentShader(const std::string& text, std::string* output)
{
    // One file per process: ctest runs the tests of a suite side by side.
    const auto file = std::filesystem::temp_directory_path() / ("rezuro_shader_" + std::to_string(::getpid()) + ".frag");
    std::ofstream(file) << text;
    // 2>&1 sends the error messages into the pipe as well, so they end up in *output.
    const std::string command = std::string(GLSLANG_VALIDATOR) + " -S frag " + file.string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::filesystem::remove(file);
        return -1;
    }
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        output->append(buffer);
    const int status = pclose(pipe);
    std::filesystem::remove(file);
    // A validator ended by a signal reports -1, just as a failed popen does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
