// Reference pictures of the drawing tests: a drawn frame against a picture
// kept with the fixtures. The same when the mean difference per channel is
// below 1.0 and at most 0.5 % of the pixels are off by more than 16 in a
// channel; on failure the picture and an image of the differences (four
// times stretched) are kept in the build folder and named.
//
// Reference pictures are 32-bit TGA files, plain or run-length coded (the
// references are written run-length coded: a drawn test scene is mostly
// runs of one colour).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A picture in memory: B, G, R, A a pixel, the top row first.
struct SGoldenPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bgra;
};

// Reads a 32-bit TGA, plain (kind 2) or run-length coded (kind 10), in
// either row order; false for anything else or a file cut short.
inline bool GoldenReadTga(const std::string& path, SGoldenPicture* picture) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  // Read at once: a picture of 1280 x 1024 is 5 MB, which a byte-by-byte
  // copy takes seconds over in the sanitizer build.
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  std::vector<unsigned char> file(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(file.data()), size)) return false;
  if (file.size() < 18 || (file[2] != 2 && file[2] != 10) || file[1] != 0 || file[16] != 32) return false;
  const int width = file[12] | file[13] << 8;
  const int height = file[14] | file[15] << 8;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<unsigned char> stored;
  stored.reserve(count * 4);
  std::size_t at = 18u + file[0];
  if (file[2] == 2) {
    if (file.size() < at + count * 4) return false;
    stored.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                  file.begin() + static_cast<std::ptrdiff_t>(at + count * 4));
  } else {
    while (stored.size() < count * 4) {
      if (at >= file.size()) return false;
      const unsigned char packet = file[at++];
      const std::size_t run = (packet & 0x7Fu) + 1u;
      if (stored.size() + run * 4 > count * 4) return false;
      if (packet & 0x80u) {
        if (at + 4 > file.size()) return false;
        for (std::size_t i = 0; i < run; ++i) stored.insert(stored.end(), &file[at], &file[at] + 4);
        at += 4;
      } else {
        if (at + run * 4 > file.size()) return false;
        stored.insert(stored.end(), &file[at], &file[at] + run * 4);
        at += run * 4;
      }
    }
  }
  picture->width = width;
  picture->height = height;
  picture->bgra.resize(count * 4);
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  const bool topFirst = (file[17] & 0x20) != 0;
  for (int y = 0; y < height; ++y) {
    const std::size_t from = static_cast<std::size_t>(topFirst ? y : height - 1 - y) * row;
    std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(from), row,
                picture->bgra.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
  }
  return true;
}

// Writes the picture as a 32-bit TGA, top row first, plain or run-length
// coded (runs and literal packets of at most 128 pixels).
inline bool GoldenWriteTga(const std::string& path, const SGoldenPicture& picture, bool runLength) {
  std::vector<unsigned char> file(18, 0);
  file[2] = runLength ? 10 : 2;
  file[12] = static_cast<unsigned char>(picture.width & 0xFF);
  file[13] = static_cast<unsigned char>(picture.width >> 8);
  file[14] = static_cast<unsigned char>(picture.height & 0xFF);
  file[15] = static_cast<unsigned char>(picture.height >> 8);
  file[16] = 32;
  file[17] = 0x28;
  const std::size_t count = picture.bgra.size() / 4;
  const auto same = [&](std::size_t a, std::size_t b) {
    return std::equal(&picture.bgra[a * 4], &picture.bgra[a * 4] + 4, &picture.bgra[b * 4]);
  };
  if (!runLength) {
    file.insert(file.end(), picture.bgra.begin(), picture.bgra.end());
  } else {
    std::size_t i = 0;
    while (i < count) {
      std::size_t run = 1;
      while (i + run < count && run < 128 && same(i, i + run)) ++run;
      if (run > 1) {
        file.push_back(static_cast<unsigned char>(0x80u | (run - 1)));
        file.insert(file.end(), &picture.bgra[i * 4], &picture.bgra[i * 4] + 4);
        i += run;
        continue;
      }
      std::size_t literal = 1;
      while (i + literal < count && literal < 128 && !(i + literal + 1 < count && same(i + literal, i + literal + 1))) {
        ++literal;
      }
      file.push_back(static_cast<unsigned char>(literal - 1));
      file.insert(file.end(), &picture.bgra[i * 4], &picture.bgra[(i + literal) * 4]);
      i += literal;
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

// Compares a drawn picture with a reference picture in memory, named
// referenceName in the answer; empty when they are the same, else why not
// (the drawn picture and the differences are then kept in keptFolder as
// <name>.<process>.actual.tga and .difference.tga).
inline std::string GoldenComparePictures(const SGoldenPicture& actual, const SGoldenPicture& reference,
                                         const std::string& referenceName, const std::string& keptFolder,
                                         const std::string& name) {
  if (reference.width != actual.width || reference.height != actual.height || actual.bgra.size() != reference.bgra.size()) {
    return "the reference picture " + referenceName + " has another size";
  }
  SGoldenPicture difference = actual;
  double sum[3] = {};
  std::size_t off = 0;
  const std::size_t count = actual.bgra.size() / 4;
  for (std::size_t i = 0; i < count; ++i) {
    bool far = false;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(int(actual.bgra[i * 4 + c]) - int(reference.bgra[i * 4 + c]));
      sum[c] += d;
      far = far || d > 16;
      difference.bgra[i * 4 + c] = static_cast<unsigned char>(std::min(255, d * 4));
    }
    difference.bgra[i * 4 + 3] = 255;
    if (far) ++off;
  }
  const double n = static_cast<double>(count);
  const double share = static_cast<double>(off) / n;
  if (sum[0] / n < 1.0 && sum[1] / n < 1.0 && sum[2] / n < 1.0 && share <= 0.005) return {};
  std::filesystem::create_directories(keptFolder);
  const std::string stem = keptFolder + "/" + name + "." + std::to_string(getpid());
  GoldenWriteTga(stem + ".actual.tga", actual, false);
  GoldenWriteTga(stem + ".difference.tga", difference, false);
  return "the picture differs from " + referenceName + ": mean differences (blue, green, red) " +
         std::to_string(sum[0] / n) + ", " + std::to_string(sum[1] / n) + ", " + std::to_string(sum[2] / n) + "; " +
         std::to_string(share * 100.0) + " % of the pixels off by more than 16; the picture is " + stem +
         ".actual.tga, the differences " + stem + ".difference.tga";
}

// The same for the reference picture at referencePath.
inline std::string GoldenCompare(const SGoldenPicture& actual, const std::string& referencePath,
                                 const std::string& keptFolder, const std::string& name) {
  SGoldenPicture reference;
  if (!GoldenReadTga(referencePath, &reference)) return "the reference picture " + referencePath + " cannot be read";
  return GoldenComparePictures(actual, reference, referencePath, keptFolder, name);
}
