// Drag data and clipboard blocks read through the archive: the input is a
// shared memory block read as a sequence of texts and of the archive's
// value types in turn, starting from the kind the pattern byte at the front
// names. Every input ends with values or
// the archive's exception; nothing is read past the block, and a text never
// holds more characters than the block had bytes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/mfc/MfcArchive.h"

namespace {

void MfcArchiveFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

// What the step-th value of an input is: a text or one of the archive's
// eight value types, in turn from the kind the pattern byte names.
constexpr int kMfcArchiveFuzzKinds = 9;
int MfcArchiveFuzzKind(std::uint8_t pattern, int step) { return (pattern + step) % kMfcArchiveFuzzKinds; }

void MfcArchiveFuzzReadOne(CArchive& archive, int kind) {
  const ULONGLONG before = archive.BytesLeft();
  switch (kind) {
    case 0: {
      CString text;
      archive >> text;
      MfcArchiveFuzzCheck(static_cast<ULONGLONG>(text.GetLength()) <= before);
      break;
    }
    case 1: { DWORD v; archive >> v; break; }
    case 2: { BYTE v; archive >> v; break; }
    case 3: { WORD v; archive >> v; break; }
    case 4: { LONG v; archive >> v; break; }
    case 5: { SHORT v; archive >> v; break; }
    case 6: { char v; archive >> v; break; }
    case 7: { float v; archive >> v; break; }
    default: { double v; archive >> v; break; }
  }
  MfcArchiveFuzzCheck(archive.BytesLeft() < before);
}

bool MfcArchiveFuzzRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const std::uint8_t pattern = data[0];
  // The block as the drag loop hands it over.
  const std::size_t blockSize = size - 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, blockSize > 0 ? blockSize : 1);
  if (block == nullptr) return false;
  if (blockSize > 0) std::memcpy(GlobalLock(block), data + 1, blockSize);
  bool accepted = true;
  {
    // The reader never owns the block: it is given back below.
    CSharedFile file;
    if (blockSize > 0) file.SetHandle(block, FALSE);
    CArchive archive(&file, CArchive::load);
    try {
      for (int step = 0; archive.BytesLeft() > 0; ++step) MfcArchiveFuzzReadOne(archive, MfcArchiveFuzzKind(pattern, step));
    } catch (const CArchiveException& e) {
      MfcArchiveFuzzCheck(e.m_cause == CArchiveException::endOfFile || e.m_cause == CArchiveException::badIndex);
      accepted = false;
    }
  }
  GlobalFree(block);
  return accepted;
}

// An input of the pattern: count values written in its order of kinds.
FuzzBytes MfcArchiveFuzzStored(std::uint8_t pattern, int count, const CString& text) {
  CSharedFile file;
  {
    CArchive archive(&file, CArchive::store);
    for (int step = 0; step < count; ++step) {
      switch (MfcArchiveFuzzKind(pattern, step)) {
        case 0: archive << text; break;
        case 1: archive << static_cast<DWORD>(0x00010101u + static_cast<DWORD>(step)); break;
        case 2: archive << static_cast<BYTE>(step); break;
        case 3: archive << static_cast<WORD>(0xFFFE); break;
        case 4: archive << static_cast<LONG>(-step); break;
        case 5: archive << static_cast<SHORT>(-2); break;
        case 6: archive << 'x'; break;
        case 7: archive << 1.5f; break;
        default: archive << 0.25; break;
      }
    }
  }
  HGLOBAL block = file.Detach();
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
  FuzzBytes body(bytes, bytes + GlobalSize(block));
  GlobalFree(block);
  return FuzzWithSelector(pattern, body);
}

}  // namespace

VORNA_FUZZ_TARGET(mfc_archive) {
  FuzzRunReader([&] { return MfcArchiveFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(mfc_archive) {
  // Texts of every prefix form among the values: a tree list's drag data
  // holds texts, 32-bit numbers, bytes and 16-bit images.
  return {
      MfcArchiveFuzzStored(0, 18, CString("Force 1")),
      MfcArchiveFuzzStored(4, 9, CString(std::string(300, 't'))),
      MfcArchiveFuzzStored(8, 3, CString(std::string(70000, 'w'))),
      MfcArchiveFuzzStored(0, 1, CString("")),
      // A text of 16-bit characters (refused ones are saved as regressions).
      FuzzWithSelector(0, {0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0xAC, 0x20}),
  };
}
