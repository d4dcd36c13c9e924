/*
 * String helpers that join and take apart paths. They write "/" as the separator and accept both
 * "/" and "\" when splitting.
 */
#include "platform/path.h"

namespace quillo {

namespace {

std::size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

// Position of the extension's dot, or npos.
std::size_t ExtensionDot(std::string_view path) {
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos) return dot;
  const std::size_t sep = LastSeparator(path);
  // A dot before the last separator belongs to a folder, so "a.b/c" has no extension.
  if (sep != std::string_view::npos && sep > dot) return std::string_view::npos;
  return dot;
}

}  // namespace

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

std::string AppendPath(std::string_view path, std::string_view part) {
  std::string out(path);
  // For an empty path, part is returned unchanged rather than made absolute.
  if (!out.empty() && !IsPathSeparator(out.back())) out.push_back('/');
  out.append(part);
  return out;
}

std::string AppendPath2(std::string_view path, std::string_view part1, std::string_view part2) {
  std::string out = AppendPath(path, part1);
  out.append(part2);
  return out;
}

std::string FileNameOf(std::string_view path) {
  const std::size_t sep = LastSeparator(path);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string FolderOf(std::string_view path) {
  const std::size_t sep = LastSeparator(path);
  return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep));
}

std::string FileTitleOf(std::string_view path) {
  const std::string name = FileNameOf(path);
  // The search covers only the file name, so a folder's dot is never found. A leading dot, as in
  // ".profile", gives an empty title.
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtensionOf(std::string_view path) {
  const std::size_t dot = ExtensionDot(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  const std::size_t dot = ExtensionDot(path);
  if (dot == std::string_view::npos) return std::string(path);
  // "dir/x.txt" with ".wav" gives "dir/x.wav". The new extension brings its own dot.
  std::string out(path.substr(0, dot));
  out.append(extension);
  return out;
}

}  // namespace quillo
