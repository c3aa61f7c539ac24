// The value kinds of the tree list's cells: their texts, their reading back,
// the characters that start an edit, and the editors the control opens.
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/controls/DefineFile.h"
#include "editor/controls/TreeListCtrl.h"
#include "editor/controls/TreeListEditors.h"
#include "editor/controls/TreeListLocale.h"

namespace {

// Reads a decimal integer as "%d" and "%u" do (leading blanks, a sign,
// digits); false when no digit follows. The value is the low 32 bits of the
// number read (saturated at 64 bits).
bool ReadInteger(const char* text, long long* value) {
  // Text after the digits is ignored, so "12abc" reads as 12. On false *value is left unset.
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (*p < '0' || *p > '9') return false;
  unsigned long long magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // From 2^60 on, further digits are skipped without being added. Below that, ten times the
    // number plus nine still fits 64 unsigned bits, so the multiplication cannot wrap.
    if (magnitude < (1ull << 60)) magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
  }
  const long long signedValue = static_cast<long long>(magnitude);
  *value = negative ? -signedValue : signedValue;
  return true;
}

bool ReadFloat(const char* text, float* value, const char** end) {
  // strtof follows the thread's locale; under one with a decimal comma, "1.5" would stop at the
  // point and read as 1.
  CTreeListCLocale locale;
  char* stop = nullptr;
  errno = 0;
  const float read = std::strtof(text, &stop);
  if (stop == text) return false;
  *value = read;
  // The stop position lets the three-number kind go on right behind the number just read.
  if (end != nullptr) *end = stop;
  return true;
}

// The width in bytes of a list or flag kind's value.
int ListKindWidth(int kind) {
  // Kinds 18 to 20, 21 to 23 and 24 to 26 form three families, each with widths of 1, 2 and 4
  // bytes in that order. Kinds 20, 23 and 26 take the default.
  switch (kind) {
    case 18: case 21: case 24: return 1;
    case 19: case 22: case 25: return 2;
    default: return 4;
  }
}

// Narrow values are widened without a sign: a byte of 0xFF reads as 255, not as -1.
DWORD ReadWidth(const void* value, int width) {
  if (width == 1) return *static_cast<const BYTE*>(value);
  if (width == 2) return *static_cast<const WORD*>(value);
  return *static_cast<const DWORD*>(value);
}

// Exactly width bytes are written and higher bits are cut off, so data next to a narrow value
// stays untouched.
void WriteWidth(void* value, int width, DWORD bits) {
  if (width == 1) *static_cast<BYTE*>(value) = static_cast<BYTE>(bits);
  else if (width == 2) *static_cast<WORD*>(value) = static_cast<WORD>(bits);
  else *static_cast<DWORD*>(value) = bits;
}

// The names of the set bits joined by " & "; with dropUnnamed the bits
// without a name are left out of the text and of *kept.
void FormatFlags(DWORD bits, int width, const DefineFile* list, bool dropUnnamed, CString& text, DWORD* kept) {
  text.Empty();
  DWORD named = 0;
  bool any = false;
  // Bits are looked up one at a time from the lowest. For 5 the names of 1 and 4 are asked for,
  // giving "A & C"; an entry whose value has several bits is never found this way.
  for (int bit = 0; bit < width * 8; ++bit) {
    const DWORD mask = 1u << bit;
    if ((bits & mask) == 0) continue;
    const char* name = list != nullptr ? list->FindName(static_cast<int>(mask)) : nullptr;
    // A dropped bit does not set any, so a value whose bits all lack names ends up with the empty
    // text.
    if (name == nullptr && dropUnnamed) continue;
    if (name != nullptr) {
      text += name;
      named |= mask;
    }
    text += " & ";
    any = true;
  }
  if (any) {
    // Each piece is followed by its separator, so the last three characters are cut off.
    text = text.Left(text.GetLength() - 3);
  } else {
    text = list != nullptr ? list->GetEmptyText() : "Nothing";
  }
  if (kept != nullptr) *kept = named;
}

}  // namespace

// Kinds 18 to 26 count as value kinds here, but FormatCellValue and ParseCellValue refuse them;
// FormatListValue and ParseListValue handle those.
bool IsCellValueKind(int kind) {
  return (kind >= 1 && kind <= 7) || kind == 10 || (kind >= 14 && kind <= 16) || (kind >= 18 && kind <= 26);
}

bool FormatCellValue(const void* value, int kind, CString& text) {
  if (value == nullptr) return false;
  // Held for the whole switch, so the float kinds are written with a point. In kind 16 a decimal
  // comma would be mixed up with the commas between the numbers.
  CTreeListCLocale locale;
  switch (kind) {
    case 1: text.Format("%d", *static_cast<const BYTE*>(value)); return true;
    case 2: text.Format("%d", *static_cast<const signed char*>(value)); return true;
    case 3: text.Format("%d", *static_cast<const BYTE*>(value)); return true;
    case 4: text.Format("%d", *static_cast<const short*>(value)); return true;
    case 5: text.Format("%d", *static_cast<const WORD*>(value)); return true;
    case 6: text.Format("%d", *static_cast<const int*>(value)); return true;
    case 7: text.Format("%u", *static_cast<const DWORD*>(value)); return true;
    // "%g" gives six significant digits, so 0.1f shows as "0.1" even though its widened value is
    // slightly larger.
    case 10: text.Format("%g", static_cast<double>(*static_cast<const float*>(value))); return true;
    // This reads up to the terminator; FormatValue avoids it when the item knows the size of the
    // array.
    case 14: text.Format("%s", static_cast<const char*>(value)); return true;
    case 15: text = *static_cast<const CString*>(value); return true;
    case 16: {
      const auto* v = static_cast<const float*>(value);
      text.Format("%g,%g,%g", static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2]));
      return true;
    }
    default: return false;
  }
}

// True does not mean a value was stored for each kind. Kinds 2 to 6, 10 and 16 answer true for an
// unreadable text and leave the value alone, while kinds 1 and 7 answer false.
bool ParseCellValue(const char* text, int kind, void* value, int capacity) {
  if (text == nullptr || value == nullptr) return false;
  long long number = 0;
  switch (kind) {
    case 1:
      // An on/off cell refuses a text that is no number and keeps its
      // value, so that such a text never reads as off.
      if (!ReadInteger(text, &number)) return false;
      *static_cast<BYTE*>(value) = static_cast<int>(number) != 0 ? 1 : 0;
      return true;
    case 2: case 3:
      // The low byte is kept without a range check: 300 stores 44, and -1 stores 0xFF, which kind
      // 2 reads back as -1. Limits are enforced by the editors through CheckText.
      if (ReadInteger(text, &number)) *static_cast<BYTE*>(value) = static_cast<BYTE>(number & 0xFF);
      return true;
    case 4: case 5:
      if (ReadInteger(text, &number)) *static_cast<WORD*>(value) = static_cast<WORD>(number & 0xFFFF);
      return true;
    case 6:
      // Going through DWORD keeps the low 32 bits, so -1 becomes 0xFFFFFFFF and then -1 again.
      if (ReadInteger(text, &number)) *static_cast<int*>(value) = static_cast<int>(static_cast<DWORD>(number));
      return true;
    case 7:
      // A text that is no number is refused and the value left as it was:
      // the callers take true for a number read.
      if (!ReadInteger(text, &number)) return false;
      *static_cast<DWORD*>(value) = static_cast<DWORD>(number);
      return true;
    case 10: {
      float read = 0;
      if (ReadFloat(text, &read, nullptr)) *static_cast<float*>(value) = read;
      return true;
    }
    case 14: {
      // The page gives the array's size: at most capacity - 1 characters
      // and the terminator.
      if (capacity <= 0) return false;
      auto* target = static_cast<char*>(value);
      std::size_t length = std::strlen(text);
      // With a capacity of 4, "abcdef" is cut to 3 characters, and the terminator takes the fourth
      // place.
      if (length > static_cast<std::size_t>(capacity - 1)) length = static_cast<std::size_t>(capacity - 1);
      std::memcpy(target, text, length);
      target[length] = '\0';
      return true;
    }
    case 15: *static_cast<CString*>(value) = text; return true;
    case 16: {
      // The numbers are collected here first, so a text such as "1,2,x" changes none of the three
      // stored values.
      float read[3];
      const char* p = text;
      for (int i = 0; i < 3; ++i) {
        if (i > 0) {
          // The comma must follow the number directly. A blank after the comma does no harm,
          // because strtof skips it.
          if (*p != ',') return true;
          ++p;
        }
        const char* end = nullptr;
        if (!ReadFloat(p, &read[i], &end)) return true;
        p = end;
      }
      auto* v = static_cast<float*>(value);
      for (int i = 0; i < 3; ++i) v[i] = read[i];
      return true;
    }
    default: return false;
  }
}

bool FormatListValue(const void* value, int kind, const DefineFile* list, CString& text) {
  if (value == nullptr || kind < 18 || kind > 26) return false;
  const int width = ListKindWidth(kind);
  const DWORD bits = ReadWidth(value, width);
  // Kinds 18 to 20 hold one entry's value and are looked up whole; the higher kinds are sets of
  // bits and go to FormatFlags.
  if (kind <= 20) {
    // The value's own number when no entry has it.
    const int signedValue = static_cast<int>(bits);
    const char* name = list != nullptr ? list->FindName(signedValue) : nullptr;
    if (name != nullptr) {
      text = name;
    } else {
      CTreeListCLocale locale;
      text.Format("%d", signedValue);
    }
    return true;
  }
  // From kind 24 on, bits without a name are left out of the text; the stored value itself is not
  // changed here.
  FormatFlags(bits, width, list, kind >= 24, text, nullptr);
  return true;
}

bool ParseListValue(const char* text, int kind, const DefineFile* list, void* value) {
  if (text == nullptr || value == nullptr || kind < 18 || kind > 26) return false;
  const int width = ListKindWidth(kind);
  if (kind <= 20) {
    int found = 0;
    // An unknown name is refused before anything is written, so the old value stays.
    if (list == nullptr || !list->FindValue(text, &found)) return false;
    WriteWidth(value, width, static_cast<DWORD>(found));
    return true;
  }
  const char* emptyText = list != nullptr ? list->GetEmptyText() : "Nothing";
  DWORD bits = 0;
  // The empty text stands for no bits and is not looked up. Without a list no name can be
  // resolved, and 0 is written as well.
  if (std::strcmp(text, emptyText) != 0 && list != nullptr) {
    const char* piece = text;
    for (;;) {
      const char* separator = std::strstr(piece, " & ");
      const CString name = separator != nullptr ? CString(piece, static_cast<int>(separator - piece)) : CString(piece);
      int found = 0;
      // A name the list does not know adds nothing and does not fail the call. With A = 1 and C =
      // 4, "A & C" gives 5, and "A & X" gives 1 if X is unknown.
      if (list->FindValue(name, &found)) bits |= static_cast<DWORD>(found);
      if (separator == nullptr) break;
      // Steps over the three characters of " & " to the start of the next name.
      piece = separator + 3;
    }
  }
  WriteWidth(value, width, bits);
  return true;
}

bool NormalizeFlagSet(const void* value, int kind, const DefineFile* list, CString& text, void* normalized) {
  if (value == nullptr || kind < 24 || kind > 26) return false;
  const int width = ListKindWidth(kind);
  DWORD kept = 0;
  // With names for 1 and 2 alone, the value 0x13 gives the text of those two and keeps 3. The
  // value is read before the result is written, so both pointers may be the same.
  FormatFlags(ReadWidth(value, width), width, list, true, text, &kept);
  if (normalized != nullptr) WriteWidth(normalized, width, kept);
  return true;
}

// ---------------------------------------------------------------------------
// The control's value members

namespace {

// A negative column stands for column 1, both when writing and when reading a cell.
int EffectiveColumn(int column) { return column < 0 ? 1 : column; }

}  // namespace

// A null value and a kind of 0 each fall back to the item's own, independently of each other. The
// text goes into the item; nothing is repainted here.
bool CTreeListCtrl::FormatValue(TLitem* item, int column, void* value, int kind) {
  if (item == nullptr) return false;
  column = EffectiveColumn(column);
  if (value == nullptr) value = item->m_pValue;
  if (kind == 0) kind = item->m_nKind;
  if (value == nullptr) return false;
  CString text;
  if (kind == 14 && item->m_nTextCapacity > 0) {
    // Never read past the page's array, terminated or not.
    const auto* chars = static_cast<const char*>(value);
    int length = 0;
    while (length < item->m_nTextCapacity && chars[length] != '\0') ++length;
    // The length is given explicitly because the array may be full and lack a terminator.
    text = CString(chars, length);
  } else if (!FormatCellValue(value, kind, text)) {
    return false;
  }
  item->SetText(column, text);
  return true;
}

// Reads the cell's text into the value, with the same fallbacks as FormatValue. For a kind-14 item
// without a capacity ParseCellValue refuses and stores nothing.
bool CTreeListCtrl::ParseValue(TLitem* item, int column, void* value, int kind) {
  if (item == nullptr) return false;
  column = EffectiveColumn(column);
  if (value == nullptr) value = item->m_pValue;
  if (kind == 0) kind = item->m_nKind;
  if (value == nullptr) return false;
  // A page's own array carries its size in the item; a caller's buffer for
  // a text is taken for one of the same size.
  return ParseCellValue(item->GetText(column), kind, value, item->m_nTextCapacity);
}

// Answers the kind itself when the character may begin a value of that kind, or 0 when it may not.
// It judges a single character; the whole text is checked by the edit. Kind 16 and the list kinds
// always answer 0.
int CTreeListCtrl::AcceptChar(UINT character, int kind) {
  const bool digit = character >= '0' && character <= '9';
  switch (kind) {
    case 1: return character == '0' || character == '1' ? kind : 0;
    case 3: case 5: case 7: return digit || character == '+' ? kind : 0;
    case 2: case 4: case 6: return digit || character == '+' || character == '-' ? kind : 0;
    case 10: return digit || character == '+' || character == '-' || character == '.' ? kind : 0;
    case 14: case 15: return kind;
    default: return 0;
  }
}

// A null text leaves the cell as it is, but the control is still repainted.
void CTreeListCtrl::SetCellText(TLitem* item, int column, const char* text) {
  if (item != nullptr && text != nullptr) item->SetText(column, text);
  Invalidate(FALSE);
}

CRect CTreeListCtrl::GetEditorRect(int row, int column) {
  CRect rect;
  // Without a window or an item at the row the rectangle stays empty, so the callers that open
  // editors check both first.
  if (m_hWnd == nullptr || GetItemAtRow(row) == nullptr) return rect;
  CRect rowRect;
  GetItemRect(row, &rowRect, LVIR_BOUNDS);
  if (column == 0) {
    GetCellRect(row, 0, &rect);
    // Column 0 starts where its cell rectangle starts, but ends at the column's full width
    // measured from the row's left edge.
    rect.right = rowRect.left + GetColumnWidth(0);
  } else {
    int left = rowRect.left;
    // The left edge is the sum of the widths before the column: with widths 100 and 60, column 2
    // starts 160 to the right of the row's edge. The right edge is the row's end and not the
    // column's, giving the editor the rest of the row.
    for (int i = 0; i < column; ++i) left += GetColumnWidth(i);
    rect = CRect(left, rowRect.top, rowRect.right, rowRect.bottom);
  }
  return rect;
}

namespace {

CWnd* OpenEdit(CTreeListCtrl* owner, CTLInPlaceEdit* edit, int row, int column) {
  // The control is marked as editing before Open, because creating the window and taking the focus
  // already send messages. On failure the edit has deleted itself, so the mark is all there is to
  // undo.
  owner->SetEditing(true);
  if (!edit->Open(owner, owner->GetEditorRect(row, column))) {
    owner->SetEditing(false);
    return nullptr;
  }
  return edit;
}

}  // namespace

CWnd* CTreeListCtrl::CreateEditor(int row, int column, TLitem* item, int kind, UINT) {
  // The item must really be the one at that row; a stale row or item opens nothing.
  if (item == nullptr || m_hWnd == nullptr || GetItemAtRow(row) != item) return nullptr;
  union {
    BYTE b;
    signed char c;
    WORD w;
    short s;
    int i;
    DWORD u;
    float f;
  } current{};
  // Clears all four bytes, so a cell whose text is no number starts the edit at 0 whichever member
  // is read.
  current.u = 0;
  switch (kind) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 10: {
      SetEditing(true);
      // The starting value comes from the cell's text, not from the item's stored value. An on/off
      // cell is read as kind 3, which keeps the number as typed instead of turning it into 0 or 1.
      ParseValue(item, column, &current, kind == 1 ? 3 : kind);
      CTLInPlaceEdit* edit = nullptr;
      switch (kind) {
        // The limits 0 and 1 make this the on/off edit, although the edit itself runs as kind 3.
        case 1: edit = CTLInPlaceEdit::NewUnsigned(row, column, 3, current.b, 0, 1); break;
        case 2: edit = CTLInPlaceEdit::NewSigned(row, column, 2, current.c, -128, 127); break;
        case 3: edit = CTLInPlaceEdit::NewUnsigned(row, column, 3, current.b, 0, 255); break;
        case 4: edit = CTLInPlaceEdit::NewSigned(row, column, 4, current.s, -32768, 32767); break;
        case 5: edit = CTLInPlaceEdit::NewUnsigned(row, column, 5, current.w, 0, 65535); break;
        case 6: edit = CTLInPlaceEdit::NewSigned(row, column, 6, current.i, INT_MIN, INT_MAX); break;
        case 7: edit = CTLInPlaceEdit::NewUnsigned(row, column, 7, current.u, 0, 0xFFFFFFFFu); break;
        // Kind 10 is the one left for the default. The lower limit is -FLT_MAX because FLT_MIN is
        // the smallest positive normal number, not the most negative one.
        default: edit = CTLInPlaceEdit::NewFloat(row, column, 10, current.f, -FLT_MAX, FLT_MAX); break;
      }
      return OpenEdit(this, edit, row, column);
    }
    case 14: case 15: {
      // A kind-14 text is bounded by the page's array.
      const int limit = kind == 14 && item->m_nTextCapacity > 0 ? item->m_nTextCapacity - 1 : 0;
      return OpenEdit(this, CTLInPlaceEdit::NewText(row, column, kind, item->GetText(column), limit), row, column);
    }
    default: return nullptr;
  }
}

// The caller supplies the value and limits, and the cell's text plays no part. The returned window
// deletes itself when the edit ends, so the pointer must not be deleted or kept beyond that.
CWnd* CTreeListCtrl::OpenIntEditor(int row, int column, TLitem*, int value, int minimum, int maximum) {
  if (m_hWnd == nullptr || GetItemAtRow(row) == nullptr) return nullptr;
  return OpenEdit(this, CTLInPlaceEdit::NewSigned(row, column, 6, value, minimum, maximum), row, column);
}

CWnd* CTreeListCtrl::OpenUnsignedEditor(int row, int column, TLitem*, DWORD value, DWORD minimum, DWORD maximum) {
  if (m_hWnd == nullptr || GetItemAtRow(row) == nullptr) return nullptr;
  return OpenEdit(this, CTLInPlaceEdit::NewUnsigned(row, column, 7, value, minimum, maximum), row, column);
}

CWnd* CTreeListCtrl::OpenFloatEditor(int row, int column, TLitem*, float value, float minimum, float maximum) {
  if (m_hWnd == nullptr || GetItemAtRow(row) == nullptr) return nullptr;
  return OpenEdit(this, CTLInPlaceEdit::NewFloat(row, column, 10, value, minimum, maximum), row, column);
}

CWnd* CTreeListCtrl::OpenFlagEditor(int row, int column, TLitem*, BYTE value) {
  if (m_hWnd == nullptr || GetItemAtRow(row) == nullptr) return nullptr;
  // The flag is edited as a signed number limited to 0 and 1, so "2" shows as invalid and is not
  // committed.
  return OpenEdit(this, CTLInPlaceEdit::NewSigned(row, column, 6, value, 0, 1), row, column);
}

CWnd* CTreeListCtrl::OpenListEditor(int row, int column, TLitem* item, DefineFile* list, bool appendValue) {
  if (m_hWnd == nullptr || item == nullptr || GetItemAtRow(row) == nullptr) return nullptr;
  SetEditing(true);
  auto* editor = new CTLListEditor(row, column, appendValue);
  // The cell's text picks the entry selected at the start. If opening fails the editor is already
  // deleted, and only the editing mark is taken back.
  if (!editor->Open(this, GetEditorRect(row, column), list, item->GetText(column))) {
    SetEditing(false);
    return nullptr;
  }
  return editor;
}

CWnd* CTreeListCtrl::OpenFlagSetEditor(int row, int column, TLitem*, DefineFile* list, DWORD bits, bool appendValue) {
  if (m_hWnd == nullptr || GetItemAtRow(row) == nullptr) return nullptr;
  SetEditing(true);
  // The starting selection comes from bits and not from the cell's text. The editor keeps the list
  // pointer, so the caller must keep the list alive until the edit has ended.
  auto* editor = new CTLFlagSetEditor(row, column, appendValue, list, bits);
  if (!editor->Open(this, GetEditorRect(row, column))) {
    SetEditing(false);
    return nullptr;
  }
  return editor;
}
