#pragma once

// PNG files of RGBA pixels (rows from the top): screenshots and their checks.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zorn::render {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4
};

// Written to a temporary file beside `path` and renamed over it, so a
// reader never sees half a file. Empty on success, else the problem.
std::string writePng(const std::filesystem::path& path, const RgbaImage& image);
// Any PNG, turned into RGBA; empty `error` on success.
RgbaImage readPng(const std::filesystem::path& path, std::string& error);

}  // namespace zorn::render
