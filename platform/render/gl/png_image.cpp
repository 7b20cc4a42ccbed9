/*
 * Writes and reads whole PNG files through libpng's simplified API, with both directions fixed to
 * tightly packed 8-bit RGBA and errors handed back as text.
 */
#include "platform/render/gl/png_image.h"

#include <png.h>

#include <cstdio>
#include <system_error>

namespace zorn::render {

std::string writePng(const std::filesystem::path& path, const RgbaImage& image) {
  // An image of 100 by 50 needs exactly 20000 bytes; libpng reads that many without knowing the
  // vector's size.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    return "no pixels to write";
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = static_cast<png_uint_32>(image.width);
  out.height = static_cast<png_uint_32>(image.height);
  out.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&out, temporary.c_str(), 0, image.pixels.data(), 0, nullptr) == 0) {
    std::string error = out.message;
    // A failed clean-up must not hide the reason the write failed.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return error.empty() ? "could not write " + path.string() : error;
  }
  std::error_code renamed;
  std::filesystem::rename(temporary, path, renamed);
  return renamed ? renamed.message() : std::string();
}

RgbaImage readPng(const std::filesystem::path& path, std::string& error) {
  RgbaImage image;
  png_image in{};
  in.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&in, path.c_str()) == 0) {
    error = in.message;
    return image;
  }
  // Set before PNG_IMAGE_SIZE, which works the buffer size out from the format; libpng converts
  // grey, palette and RGB files to it.
  in.format = PNG_FORMAT_RGBA;
  image.width = static_cast<int>(in.width);
  image.height = static_cast<int>(in.height);
  image.pixels.resize(PNG_IMAGE_SIZE(in));
  if (png_image_finish_read(&in, nullptr, image.pixels.data(), 0, nullptr) == 0) {
    error = in.message;
    return RgbaImage{};
  }
  error.clear();
  return image;
}

}  // namespace zorn::render
