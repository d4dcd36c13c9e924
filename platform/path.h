// Path operations. "/" is written as the separator; "/" and "\" are both
// accepted when taking a path apart.
//
// Paths are not cut to the 119-character text limit: a cut path would name a
// different file. Callers that store a path in a fixed-size field check its
// length there.
#pragma once

#include <string>
#include <string_view>

namespace quillo {

bool IsPathSeparator(char c);

// Adds "/" unless `path` is empty or already ends with a separator, then `part`.
std::string AppendPath(std::string_view path, std::string_view part);
// Appends both parts after one separator: AppendPath(path, part1 + part2).
std::string AppendPath2(std::string_view path, std::string_view part1, std::string_view part2);

// The text after the last separator (the whole path when there is none).
std::string FileNameOf(std::string_view path);
// The text before the last separator (empty when there is none).
std::string FolderOf(std::string_view path);
// The file name without its last extension.
std::string FileTitleOf(std::string_view path);
// From the last "." after the last separator, dot included; empty when none.
std::string ExtensionOf(std::string_view path);
// The path up to its extension's dot, then `extension`; unchanged without one.
std::string ReplaceExtension(std::string_view path, std::string_view extension);

}  // namespace quillo
