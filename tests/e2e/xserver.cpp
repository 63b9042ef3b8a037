#include "xserver.h"

#include <stdexcept>

XServer::XServer(const std::string& screen, const std::vector<std::string>& options)
{
    // -displayfd makes the server pick a free display and tell us which.
    std::vector<std::string> argv{"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"};
    argv.insert(argv.end(), options.begin(), options.end());
    server_ = std::make_unique<Process>(std::move(argv));
    const bool up = server_->waitFor([](const std::string& out, const std::string&) { return out.find('\n') != std::string::npos; },
                                     20s);
    if (!up)
        throw std::runtime_error("Xvfb did not start: " + server_->err());
    const std::string& out = server_->out();
    // A char, not ":": GCC 12 at -O2 warns falsely (-Wrestrict) on the string.
    display_ = ':' + out.substr(0, out.find('\n'));
}
