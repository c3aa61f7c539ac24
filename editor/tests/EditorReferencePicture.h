// The reference pictures of the editor's program tests: 32-bit TGA files
// kept gzip-packed in editor/tests/fixtures/ (the textured views leave
// run-length coding little), held against a picture with the desktop
// layer's tolerance (engine/tests/GoldenPicture.h; a part that differs is
// kept in build/test/golden-kept/), and made anew from the picture instead
// with VORNA_EDITOR_GOLDEN_REMAKE=1.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "VornaTestPaths.h"
#include "editor/tests/ProgramTestFiles.h"
#include "engine/tests/GoldenPicture.h"

namespace editortest {

// A part of a picture that a reference keeps: its place in the picture (a
// negative x or y counts from the right or bottom edge; width 0 is the
// picture's width) and its place in the reference.
struct SReferencePart {
  int x, y;
  int width, height;
  int toX, toY;
};

// The parts of the picture laid into a width x height picture, black
// elsewhere; false when a part lies outside either picture.
inline bool ReferencePictureParts(const SGoldenPicture& from, const SReferencePart* parts, std::size_t count, int width,
                                  int height, SGoldenPicture* out) {
  if (width <= 0 || height <= 0) return false;
  out->width = width;
  out->height = height;
  out->bgra.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  for (std::size_t i = 3; i < out->bgra.size(); i += 4) out->bgra[i] = 0xFF;
  for (std::size_t i = 0; i < count; ++i) {
    const SReferencePart& part = parts[i];
    const int partWidth = part.width > 0 ? part.width : from.width;
    const int x = part.x < 0 ? from.width + part.x : part.x;
    const int y = part.y < 0 ? from.height + part.y : part.y;
    if (x < 0 || y < 0 || part.height < 0 || x + partWidth > from.width || y + part.height > from.height ||
        part.toX < 0 || part.toY < 0 || part.toX + partWidth > width || part.toY + part.height > height)
      return false;
    for (int row = 0; row < part.height; ++row)
      std::memcpy(&out->bgra[(static_cast<std::size_t>(part.toY + row) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(part.toX)) * 4],
                  &from.bgra[(static_cast<std::size_t>(y + row) * static_cast<std::size_t>(from.width) +
                              static_cast<std::size_t>(x)) * 4],
                  static_cast<std::size_t>(partWidth) * 4);
  }
  return true;
}

// The picture held against the reference of the name
// (editor/tests/fixtures/<name>.tga.gz; its plain form goes into the
// scratch folder), or made that reference when the remake variable asks:
// empty when alike or made, else what differs or why it could not be
// compared.
inline std::string CompareWithReferencePicture(const SGoldenPicture& picture, const std::string& name,
                                               const std::filesystem::path& scratch) {
  const std::string reference = VornaSourcePath(("/editor/tests/fixtures/" + name + ".tga.gz").c_str());
  const std::string plain = (scratch / (name + ".reference.tga")).string();
  const char* remake = std::getenv("VORNA_EDITOR_GOLDEN_REMAKE");
  if (remake != nullptr && std::strcmp(remake, "1") == 0) {
    if (!GoldenWriteTga(plain, picture, false) || !GzipFile(plain, reference))
      return "the reference picture " + reference + " cannot be written";
    return {};
  }
  SGoldenPicture stored;
  if (!GunzipFile(reference, plain) || !GoldenReadTga(plain, &stored))
    return "the reference picture " + reference + " cannot be read";
  return GoldenComparePictures(picture, stored, reference, std::string(VORNA_BUILD_DIR) + "/golden-kept", name);
}

}  // namespace editortest
