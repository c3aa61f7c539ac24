// Drag data and clipboard blocks read through the archive: the input is a
// shared memory block read as a sequence of texts, 32-bit and 8-bit values,
// chosen by a pattern byte at the front. Every input ends with values or
// the archive's exception; nothing is read past the block, and a text never
// holds more characters than the block had bytes.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/mfc/MfcArchive.h"

namespace {

void MfcArchiveFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

bool MfcArchiveFuzzRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const std::uint8_t pattern = data[0];
  // The block as the drag loop hands it over.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, size - 1 > 0 ? size - 1 : 1);
  if (block == nullptr) return false;
  if (size > 1) std::memcpy(GlobalLock(block), data + 1, size - 1);
  const std::size_t blockSize = size - 1;
  bool accepted = true;
  {
    // The reader never owns the block: it is given back below.
    CSharedFile file;
    if (blockSize > 0) file.SetHandle(block, FALSE);
    CArchive archive(&file, CArchive::load);
    try {
      for (int step = 0; archive.BytesLeft() > 0; ++step) {
        const int kind = (pattern >> ((step % 4) * 2)) & 3;
        const ULONGLONG before = archive.BytesLeft();
        if (kind == 0) {
          CString text;
          archive >> text;
          MfcArchiveFuzzCheck(static_cast<ULONGLONG>(text.GetLength()) <= before);
        } else if (kind == 1) {
          DWORD value = 0;
          archive >> value;
        } else if (kind == 2) {
          BYTE value = 0;
          archive >> value;
        } else {
          WORD value = 0;
          archive >> value;
        }
        MfcArchiveFuzzCheck(archive.BytesLeft() < before);
      }
    } catch (const CArchiveException& e) {
      MfcArchiveFuzzCheck(e.m_cause == CArchiveException::endOfFile || e.m_cause == CArchiveException::badIndex);
      accepted = false;
    }
  }
  GlobalFree(block);
  return accepted;
}

FuzzBytes MfcArchiveFuzzStored(std::uint8_t pattern, const std::function<void(CArchive&)>& write) {
  CSharedFile file;
  {
    CArchive archive(&file, CArchive::store);
    write(archive);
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
  // Drag data of a tree list: counts and identities (32-bit), then records
  // of numbers, an expanded byte, a tooltip and column texts.
  const std::uint8_t dragPattern = 0x55;  // all 32-bit values
  return {
      MfcArchiveFuzzStored(dragPattern,
                           [](CArchive& a) {
                             a << static_cast<DWORD>(2) << static_cast<DWORD>(1) << static_cast<DWORD>(0x1234)
                               << static_cast<DWORD>(7) << static_cast<DWORD>(9);
                           }),
      // text, 32-bit, 8-bit, 16-bit, repeated.
      MfcArchiveFuzzStored(0xE4,
                           [](CArchive& a) {
                             a << CString("Force 1") << static_cast<DWORD>(0x00010101) << static_cast<BYTE>(1)
                               << static_cast<WORD>(3) << CString(std::string(300, 't'))
                               << static_cast<DWORD>(0xFF00FF) << static_cast<BYTE>(0) << static_cast<WORD>(4);
                           }),
      MfcArchiveFuzzStored(0x00, [](CArchive& a) { a << CString(std::string(70000, 'w')) << CString(""); }),
      // A 16-bit text (refused ones are saved as regressions).
      FuzzWithSelector(0x00, {0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0xAC, 0x20}),
  };
}
