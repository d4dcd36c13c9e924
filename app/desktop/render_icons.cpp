// Writes the program icon as PNG files for the desktop's icon theme, one per
// size: `quillo-render-icons FOLDER` makes FOLDER/SIZExSIZE/apps/quillo.png.
// The window system's PNG writer has no alpha channel; desktop icons need
// one, so these files are written with libpng here.
#include <png.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/artwork.h"
#include "platform/folders.h"

namespace {

bool WriteRgbaPng(const std::string& path, const quillo::win::Image& image) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 4);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      png_byte* out = &row[static_cast<std::size_t>(x) * 4];
      out[0] = static_cast<png_byte>(p >> 16 & 0xFF);
      out[1] = static_cast<png_byte>(p >> 8 & 0xFF);
      out[2] = static_cast<png_byte>(p & 0xFF);
      out[3] = static_cast<png_byte>(p >> 24 & 0xFF);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fflush(file.get()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillo-render-icons FOLDER\n");
    return 2;
  }
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const std::string folder = std::string(argv[1]) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    const std::string path = folder + "/quillo.png";
    if (!quillo::MakeFolders(folder) || !WriteRgbaPng(path, quillo::DrawProgramIcon(size))) {
      std::fprintf(stderr, "quillo-render-icons: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
