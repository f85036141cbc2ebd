#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/HiveTree.h"
#include "platform/Registry.h"

namespace calden::regfile {

// The `.reg` text form of a hive.

struct ParseError {
    std::size_t line = 0;
    std::string reason;
};

struct ParseResult {
    RegKeyNode root; // empty when the text does not parse
    std::optional<ParseError> error;
};

// Reads the file bytes of `hive` ("REGEDIT4" or version 5.00 text; UTF-8 with or without byte
// order mark, or UTF-16LE with one). Empty text is an empty hive.
ParseResult parse(std::string_view bytes, Hive hive);

// Version 5.00 text in UTF-8 with LF line ends, parents before children.
std::string write(const RegKeyNode& root, Hive hive);

std::string_view hiveName(Hive hive);

} // namespace calden::regfile
