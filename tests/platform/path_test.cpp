#include "platform/path.h"

#include <gtest/gtest.h>

namespace quillo {
namespace {

TEST(PathTest, AppendAddsOneSeparator) {
  EXPECT_EQ(AppendPath("/data", "Logs"), "/data/Logs");
  EXPECT_EQ(AppendPath("/data/", "Logs"), "/data/Logs");
  EXPECT_EQ(AppendPath("\\My Documents\\", "Logs"), "\\My Documents\\Logs");
  // An empty base gives the bare name, without a leading separator.
  EXPECT_EQ(AppendPath("", "Logs"), "Logs");
  // AppendPath2 puts one separator before the second part and joins the third on directly.
  EXPECT_EQ(AppendPath2("/data", "Team", "-Emails.txt"), "/data/Team-Emails.txt");
}

TEST(PathTest, TakesPathsApartAtEitherSeparator) {
  struct Case {
    const char* path;
    const char* name;
    const char* folder;
    const char* title;
    const char* extension;
  };
  // Without a separator the folder is empty, and the extension runs from the last dot in the file
  // name, so x.y.wav keeps x.y as its title.
  const Case cases[] = {
      {"/a/b/quillo12.wav", "quillo12.wav", "/a/b", "quillo12", ".wav"},
      {"\\Temp\\x.y.wav", "x.y.wav", "\\Temp", "x.y", ".wav"},
      {"/a.b/file", "file", "/a.b", "file", ""},  // a dot in a folder is no extension
      {"plain", "plain", "", "plain", ""},
      {"/mixed\\sep/name.txt", "name.txt", "/mixed\\sep", "name", ".txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileTitleOf(c.path), c.title) << c.path;
    EXPECT_EQ(ExtensionOf(c.path), c.extension) << c.path;
  }
}

TEST(PathTest, ReplaceExtensionOnlyWhenThereIsOne) {
  EXPECT_EQ(ReplaceExtension("/t/quillo3.wav", ".gsm"), "/t/quillo3.gsm");
  // The only dot is in the folder, so the path comes back unchanged.
  EXPECT_EQ(ReplaceExtension("/t.d/quillo3", ".gsm"), "/t.d/quillo3");
}

}  // namespace
}  // namespace quillo
