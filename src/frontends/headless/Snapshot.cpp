// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/headless/Snapshot.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace talverno::platform {

// Saves a screen as two files of one name, the text grid first and then a PNG rendered from the
// same frame. Both writers replace an existing file and turn a failed open, encode or write into
// std::runtime_error, so the caller needs one handler. A failure in the PNG leaves the finished
// text file behind.
void writePng(const std::filesystem::path& path, const console::RgbImage& image) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports later errors by jumping back to this setjmp, so one branch frees the structs
  // and closes the file for them all.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    throw std::runtime_error("cannot encode " + path.string());
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are packed without padding: at width 640, row 2 starts at byte 3840.
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(&image.rgb[static_cast<std::size_t>(y * image.width * 3)]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // A full disk shows only when the buffered bytes go out.
  const bool written = std::ferror(f) == 0;
  if (std::fclose(f) != 0 || !written)
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
}

void writeSnapshot(const std::filesystem::path& dir, const std::string& name, const console::Frame& frame) {
  // An existing folder is no error; a failure throws filesystem_error, itself a runtime_error.
  std::filesystem::create_directories(dir);
  const std::filesystem::path text = dir / (name + ".txt");
  std::FILE* f = std::fopen(text.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + text.string() + ": " + std::strerror(errno));
  const std::string bytes = console::textSnapshot(frame);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first in the condition so that the file is closed even after a short write.
  if (std::fclose(f) != 0 || !written)
    throw std::runtime_error("cannot write " + text.string() + ": " + std::strerror(errno));
  writePng(dir / (name + ".png"), console::render(frame, console::BlinkPhase::Shown, false));
}

}  // namespace talverno::platform
