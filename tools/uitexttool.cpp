// uitexttool: writes the workbook of the interface's numbered texts (their
// keys and English defaults under the category "UI Text") from the table
// in the code, so that the data set's "Localization\GameUi\" workbook and
// the code never differ.
//   uitexttool <out.xml>
#include <cstdio>
#include <vector>

#include "core/errors/XxxException.h"
#include "ui/UiTextTable.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: uitexttool <out.xml>\n");
    return 2;
  }
  std::vector<char> workbook;
  try {
    UiTextWriteEnglishWorkbook(workbook);
  } catch (CXxxCException& e) {
    std::fprintf(stderr, "uitexttool: the workbook could not be made [%#010x]\n", static_cast<unsigned>(e.GetCode()));
    return 1;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "uitexttool: %s cannot be written\n", argv[1]);
    return 1;
  }
  const bool written = std::fwrite(workbook.data(), 1, workbook.size(), file) == workbook.size();
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "uitexttool: %s could not be written completely\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
