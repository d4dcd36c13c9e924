// PNG files through libpng.
#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/win/screen.h"

namespace quillo::win {

namespace {

// Apart from WritePng, whose locals a longjmp from libpng could clobber.
void WriteRows(png_structp png, const Image& image, bool keepAlpha, png_byte* row) {
  // Pixels hold red in bits 16-23, green in 8-15, blue in 0-7 and alpha in 24-31. They are written
  // as RGB or RGBA bytes, 3 or 4 per pixel.
  const std::size_t channels = keepAlpha ? 4 : 3;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      png_byte* out = row + static_cast<std::size_t>(x) * channels;
      out[0] = static_cast<png_byte>((p >> 16) & 0xFF);
      out[1] = static_cast<png_byte>((p >> 8) & 0xFF);
      out[2] = static_cast<png_byte>(p & 0xFF);
      if (keepAlpha) out[3] = static_cast<png_byte>((p >> 24) & 0xFF);
    }
    // One buffer serves every row. WritePng sizes it at four bytes per pixel, which fits either
    // layout.
    png_write_row(png, row);
  }
}

}  // namespace

bool WritePng(const std::string& path, const Image& image, PngAlpha alpha) {
  // An empty image is refused before any file is created.
  if (image.width <= 0 || image.height <= 0) return false;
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
  // libpng reports errors by a longjmp back to here. The write structures are freed, and the
  // unique_ptr closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               alpha == PngAlpha::kKeep ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  WriteRows(png, image, alpha == PngAlpha::kKeep, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Success also requires the buffered bytes to be flushed; fclose then runs from the unique_ptr
  // deleter.
  return std::fflush(file.get()) == 0;
}

}  // namespace quillo::win
