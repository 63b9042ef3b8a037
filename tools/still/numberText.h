// A number written as text, all of the text and nothing else: what the
// command lines' options take.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace still {

// The value of `text`, or none where it is empty, not a Number, out of its
// range, or followed by anything.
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

} // namespace still
