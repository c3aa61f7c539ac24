// The tree list's cell texts as the user types them: the bytes (up to the
// first zero) read into every value kind 1 to 26, with small named lists
// of single bits for the choice and flag kinds and a kind-14 array of a
// fixed capacity, and written back. Nothing is written past a buffer; a
// value that reads formats to a text that reads to the same value (floats
// and vectors, whose "%g" text rounds, to the same text again); kinds
// without a meaning read nothing; the edit's checks accept only texts whose
// value lies within the edit's limits.
// Seeds: a number of each width, a float, a vector, names, flag sets, an
// overlong text, a text with no number.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/controls/DefineFile.h"
#include "editor/controls/TreeListCtrl.h"
#include "editor/controls/TreeListEditors.h"
#include "fuzz/FuzzTarget.h"

namespace {

constexpr int kTreeListFuzzCapacity = 12;

// Single-bit names that fit the width of a kind.
void FillTreeListFuzzList(DefineFile& list, int bits) {
  const char* names[] = {"a", "b", "c", "d", "Eight", "Sixteen", "Big", "Top"};
  const unsigned values[] = {1u, 2u, 4u, 8u, 0x10u, 0x100u, 0x10000u, 0x80000000u};
  for (int i = 0; i < 8; ++i) {
    if (bits < 32 && values[i] >= (1u << bits)) continue;
    list.Add(names[i], static_cast<int>(values[i]));
  }
}

int TreeListFuzzWidth(int kind) {
  switch (kind) {
    case 1: case 2: case 3: case 18: case 21: case 24: return 1;
    case 4: case 5: case 19: case 22: case 25: return 2;
    case 16: return 12;
    default: return 4;
  }
}

void CheckTreeListEdit(const char* text) {
  // An accepted unsigned, signed or float text lies within the limits.
  const std::unique_ptr<CTLInPlaceEdit> byteEdit(CTLInPlaceEdit::NewUnsigned(0, 1, 3, 0, 0, 255));
  if (byteEdit->CheckText(text)) {
    BYTE value = 0;
    if (!ParseCellValue(text, 3, &value)) std::abort();
    if (std::strtoul(text, nullptr, 10) != value) std::abort();
  }
  const std::unique_ptr<CTLInPlaceEdit> signedEdit(CTLInPlaceEdit::NewSigned(0, 1, 4, 0, -32768, 32767));
  if (signedEdit->CheckText(text)) {
    WORD value = 0;
    if (!ParseCellValue(text, 4, &value)) std::abort();
    if (static_cast<short>(value) != std::strtol(text, nullptr, 10)) std::abort();
  }
  const std::unique_ptr<CTLInPlaceEdit> floatEdit(CTLInPlaceEdit::NewFloat(0, 1, 10, 0, -10, 10));
  if (floatEdit->CheckText(text)) {
    float value = 99;
    if (!ParseCellValue(text, 10, &value)) std::abort();
    if (!(value >= -10 && value <= 10)) std::abort();
  }
  const std::unique_ptr<CTLInPlaceEdit> vectorEdit(CTLInPlaceEdit::NewText(0, 1, 16, "", 0));
  vectorEdit->CheckText(text);
  const std::unique_ptr<CTLInPlaceEdit> textEdit(CTLInPlaceEdit::NewText(0, 1, 14, "", kTreeListFuzzCapacity - 1));
  if (textEdit->CheckText(text) != (std::strlen(text) <= static_cast<std::size_t>(kTreeListFuzzCapacity - 1))) {
    std::abort();
  }
}

}  // namespace

VORNA_FUZZ_TARGET(tree_list_values) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text(bytes.c_str());
  DefineFile lists[3];
  FillTreeListFuzzList(lists[0], 8);
  FillTreeListFuzzList(lists[1], 16);
  FillTreeListFuzzList(lists[2], 32);
  bool accepted = false;
  for (int kind = 1; kind <= 26; ++kind) {
    const bool listKind = kind >= 18;
    const DefineFile* list = listKind ? &lists[(kind - 18) % 3] : nullptr;
    if (kind == 14) {
      // The page's array, exactly its capacity: a write past it is caught.
      std::vector<char> array(kTreeListFuzzCapacity, 'x');
      array[0] = '\0';
      if (!ParseCellValue(text.c_str(), 14, array.data(), kTreeListFuzzCapacity)) std::abort();
      if (std::memchr(array.data(), '\0', array.size()) == nullptr) std::abort();
      if (std::strncmp(array.data(), text.c_str(), std::strlen(array.data())) != 0) std::abort();
      CString again;
      if (!FormatCellValue(array.data(), 14, again)) std::abort();
      std::vector<char> second(kTreeListFuzzCapacity, 'y');
      ParseCellValue(again, 14, second.data(), kTreeListFuzzCapacity);
      if (std::strcmp(array.data(), second.data()) != 0) std::abort();
      continue;
    }
    if (kind == 15) {
      CString value;
      if (!ParseCellValue(text.c_str(), 15, &value) || value.Str() != text) std::abort();
      continue;
    }
    const int width = TreeListFuzzWidth(kind);
    std::vector<unsigned char> value(static_cast<std::size_t>(width), 0);
    const bool parsed = listKind ? ParseListValue(text.c_str(), kind, list, value.data())
                                 : ParseCellValue(text.c_str(), kind, value.data());
    if (!IsCellValueKind(kind)) {
      if (parsed) std::abort();
      continue;
    }
    if (!parsed) continue;
    accepted = true;
    CString formatted;
    const bool wrote = listKind ? FormatListValue(value.data(), kind, list, formatted)
                                : FormatCellValue(value.data(), kind, formatted);
    if (!wrote) std::abort();
    std::vector<unsigned char> again(static_cast<std::size_t>(width), 0);
    const bool reparsed = listKind ? ParseListValue(formatted, kind, list, again.data())
                                   : ParseCellValue(formatted, kind, again.data());
    if (!reparsed) std::abort();
    if (kind == 10 || kind == 16) {
      CString reformatted;
      FormatCellValue(again.data(), kind, reformatted);
      if (reformatted != formatted) std::abort();
    } else if (value != again) {
      std::abort();
    }
    if (kind >= 24) {
      CString normalizedText;
      std::vector<unsigned char> normalized(static_cast<std::size_t>(width), 0xEE);
      if (!NormalizeFlagSet(value.data(), kind, list, normalizedText, normalized.data())) std::abort();
      if (normalized != value || normalizedText != formatted) std::abort();
    }
  }
  TreeListCheckNumber(text.c_str(), true, true);
  CheckTreeListEdit(text.c_str());
  CString split(text.c_str());
  CTreeListCtrl::SplitNameAndNumber(split);
  if (split.GetLength() > static_cast<int>(text.size())) std::abort();
  if (accepted) FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(tree_list_values) {
  FuzzSeeds seeds;
  for (const char* text : {"1", "-128", "255", "65535", "-2147483648", "4294967295", "1.5", "-.5", "1e5", "1,2,3",
                           "1.5,-2,0", "1,,3", "a", "a & c", "Nothing", "Big & Top", "Sixteen & x", "Knight:7",
                           "123456789012345", "text", "  12  ", "nan"}) {
    seeds.emplace_back(text, text + std::strlen(text));
  }
  return seeds;
}
