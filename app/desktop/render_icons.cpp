// Writes the program icon as PNG files for the desktop's icon theme, one per
// size: `quillo-render-icons FOLDER` makes FOLDER/SIZExSIZE/apps/quillo.png.
// Desktop icons keep their alpha channel.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/artwork.h"
#include "platform/folders.h"
#include "platform/win/screen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillo-render-icons FOLDER\n");
    return 2;
  }
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const std::string folder = std::string(argv[1]) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    const std::string path = folder + "/quillo.png";
    if (!quillo::MakeFolders(folder) || !quillo::win::WritePng(path, quillo::DrawProgramIcon(size), quillo::win::PngAlpha::kKeep)) {
      std::fprintf(stderr, "quillo-render-icons: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
