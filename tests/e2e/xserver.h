// A private Xvfb server on a display number of its own choosing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "process.h"

class XServer {
public:
    // screen: "WIDTHxHEIGHTxDEPTH"; options: more of Xvfb's own. Throws if the
    // server does not come up.
    explicit XServer(const std::string& screen, const std::vector<std::string>& options = {});
    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<Process> server_;
    std::string display_;
};
