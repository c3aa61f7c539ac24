// Packs a text-table workbook into a packed archive as the English table
// ("English (United States) {0409}.xml") and writes a C++ source that embeds
// the archive as a program resource.
//
//   EmbedTextTable <workbook.xml> <output.cpp> <resource number>
//
// The workbook is loaded first, so a broken workbook fails the build.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "files/ErrorMessageTable.h"
#include "core/errors/XxxException.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/Packer.h"
#include "files/TextTable.h"

namespace {

bool ReadAll(const char* path, std::vector<unsigned char>& bytes) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <workbook.xml> <output.cpp> <resource number>\n", argv[0]);
    return 2;
  }
  const int resourceId = std::atoi(argv[3]);
  std::vector<unsigned char> workbook;
  if (!ReadAll(argv[1], workbook) || workbook.empty()) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  const std::string archivePath = std::string(argv[2]) + ".pak";
  std::remove(archivePath.c_str());
  try {
    CTextTable check;
    check.LoadExcelXml(workbook.data(), static_cast<int>(workbook.size()), true);
    if (check.GetCount() == 0) {
      std::fprintf(stderr, "%s: %s holds no texts\n", argv[0], argv[1]);
      return 1;
    }
    CPackArchive archive(g_XxxErrorMessagesFirstKey, g_XxxErrorMessagesSecondKey, archivePath.c_str());
    CZlibPacker zlib;
    archive.AddPacker(&zlib);
    CMemoryStream input;
    input.OpenRead(workbook.data(), static_cast<int>(workbook.size()));
    archive.AddFileFromMemory(XxxFindLanguage(XXX_LANG_ENGLISH_US)->GetFileName(), &input, -1, &zlib);
    archive.Flush();
  } catch (CXxxException& e) {
    std::fprintf(stderr, "%s: %s: %#08x: %s\n", argv[0], argv[1], static_cast<unsigned>(e.code), e.GetText());
    return 1;
  }
  std::vector<unsigned char> packed;
  if (!ReadAll(archivePath.c_str(), packed)) return 1;
  std::remove(archivePath.c_str());

  FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "// Generated from %s; do not edit.\n#include \"platform/win32/Win32Resources.h\"\n\n", argv[1]);
  std::fprintf(out, "namespace {\n\nconst unsigned char kData[%zu] = {", packed.size());
  for (size_t i = 0; i < packed.size(); ++i) std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n    " : "", packed[i]);
  std::fprintf(out, "\n};\n\nconst SXxxResourceRegistration g_registration(RT_RCDATA_ID, %d, kData, sizeof(kData));\n\n",
               resourceId);
  std::fprintf(out, "}  // namespace\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
