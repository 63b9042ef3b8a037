/*
 * Swaps and copies GLSL function definitions by scanning text, not parsing it. findDefinition
 * takes a definition from an unindented line ending in '{' through its matching '}', counting
 * every brace. withFunction uses the replacement's header to find its twin in the source, and
 * renamedFunction copies one definition under a new name.
 */
#include "shaders/reference/shaderVariant.h"

#include <stdexcept>

namespace shaderVariant {

namespace {

struct Span {
    std::size_t begin, end; // end is one past the closing brace
};

// The first definition in `text` whose header starts with `header` (any, when
// empty): a line that is not a comment, ending in '{', up to its matching '}'.
Span findDefinition(const std::string& text, const std::string& header)
{
    std::size_t line = 0;
    while (line < text.size()) {
        std::size_t lineEnd = text.find('\n', line);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        const std::string current = text.substr(line, lineEnd - line);
        // Lines that start with a space or with // never open a definition, so only unindented
        // headers match, and the '{' must end the line.
        const bool opens = !current.empty() && current.back() == '{' && current.rfind("//", 0) != 0 &&
                           current[0] != ' ' && (header.empty() || current.rfind(header, 0) == 0);
        if (opens) {
            int depth = 0;
            // Depth counts from the header's own brace, so for "f() {\n if (a) {\n }\n}" it goes
            // 1, 2, 1, 0 and the span ends just past the last '}'.
            for (std::size_t i = line; i < text.size(); ++i) {
                if (text[i] == '{')
                    ++depth;
                else if (text[i] == '}' && --depth == 0)
                    return {line, i + 1};
            }
            throw std::invalid_argument("unbalanced braces after: " + current);
        }
        line = lineEnd + 1;
    }
    throw std::invalid_argument("no function definition" + (header.empty() ? std::string() : " for " + header));
}

std::string headerOf(const std::string& text, Span span)
{
    // Everything before the first '{', trailing spaces included, so the two headers must match
    // character for character.
    return text.substr(span.begin, text.find('{', span.begin) - span.begin);
}

} // namespace

std::string withFunction(const std::string& source, const std::string& function)
{
    const Span replacement = findDefinition(function, "");
    const Span target = findDefinition(source, headerOf(function, replacement));
    return source.substr(0, target.begin) + function.substr(replacement.begin, replacement.end - replacement.begin) +
           source.substr(target.end);
}

std::string renamedFunction(const std::string& text, const std::string& name, const std::string& newName)
{
    const Span span = findDefinition(text, "");
    std::string definition = text.substr(span.begin, span.end - span.begin);
    // The name must follow a space and come before the body's brace; replacing from at + 1 keeps
    // that space.
    const std::size_t at = definition.find(" " + name + "(");
    if (at == std::string::npos || at > definition.find('{'))
        throw std::invalid_argument("the definition is not of " + name);
    return definition.replace(at + 1, name.size(), newName);
}

} // namespace shaderVariant
