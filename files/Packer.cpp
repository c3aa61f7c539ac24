#include "files/Packer.h"

#include <zlib.h>

#include <algorithm>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/FileMemory.h"
#include "files/MemoryStream.h"
#include "files/Stream.h"

namespace {

constexpr int kCopyPiece = 131072;
constexpr int kZlibPiece = 4096;
// Input and output pieces of inflating from and to streams.
constexpr int kInflatePiece = 65536;

// A size of -1 stands for the whole source, whatever its position.
int ResolveSize(CStream* pSource, int iSize) {
  if (iSize != -1) return iSize;
  pSource->Seek(0, STREAM_SEEK_SET);
  return pSource->GetSize();
}

[[noreturn]] void ZlibFailure() { throw CVrnException(XXX_E_FAIL); }

// Copies iSize bytes unchanged; returns the number copied.
int CopyStored(CStream* pTarget, CStream* pSource, int iSize) {
  iSize = ResolveSize(pSource, iSize);
  if (iSize <= 0) return 0;
  // Bytes that lie in memory go to the target in one write.
  CMemoryStream* memorySource = dynamic_cast<CMemoryStream*>(pSource);
  if (memorySource != nullptr && memorySource->GetBuffer() != nullptr && memorySource->GetRemaining() >= iSize &&
      pTarget != pSource) {
    pTarget->Write(memorySource->GetBuffer() + memorySource->Tell(), iSize);
    memorySource->Skip(iSize);
    return iSize;
  }
  CFileBlock buffer(static_cast<size_t>(std::min(iSize, kCopyPiece)), "BYTE[iPiece]");
  for (int left = iSize; left > 0;) {
    int piece = std::min(left, kCopyPiece);
    pSource->Read(buffer.Get(), piece);
    pTarget->Write(buffer.Get(), piece);
    left -= piece;
  }
  return iSize;
}

}  // namespace

int CPacker::Pack(CStream* pTarget, CStream* pSource, int iSize) { return CopyStored(pTarget, pSource, iSize); }

int CPacker::Unpack(CStream* pTarget, CStream* pSource, int iPackedSize) {
  return CopyStored(pTarget, pSource, iPackedSize);
}

int CZlibPacker::GetLevel() const {
  if (m_iMode == PACK_MODE_FASTEST) return 1;
  if (m_iMode == PACK_MODE_SMALLEST) return 9;
  return Z_DEFAULT_COMPRESSION;
}

int CZlibPacker::Pack(CStream* pTarget, CStream* pSource, int iSize) {
  iSize = ResolveSize(pSource, iSize);
  if (iSize <= 0) return 0;
  z_stream z{};
  if (deflateInit_(&z, GetLevel(), "1.1.4", static_cast<int>(sizeof(z_stream))) != Z_OK) ZlibFailure();
  Bytef input[kZlibPiece];
  Bytef output[kZlibPiece];
  int left = iSize;
  try {
    int flush = Z_NO_FLUSH;
    for (;;) {
      if (z.avail_in == 0 && left > 0) {
        int piece = std::min(left, kZlibPiece);
        pSource->Read(input, piece);
        left -= piece;
        z.next_in = input;
        z.avail_in = static_cast<uInt>(piece);
      }
      if (left == 0 && z.avail_in == 0) flush = Z_FINISH;
      z.next_out = output;
      z.avail_out = kZlibPiece;
      int rc = deflate(&z, flush);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) ZlibFailure();
      pTarget->Write(output, kZlibPiece - static_cast<int>(z.avail_out));
      if (rc == Z_STREAM_END) break;
    }
  } catch (...) {
    deflateEnd(&z);
    throw;
  }
  int produced = static_cast<int>(z.total_out);
  deflateEnd(&z);
  return produced;
}

CZlibPacker::~CZlibPacker() {
  if (m_pInflate != nullptr) inflateEnd(m_pInflate);
  delete m_pInflate;
  delete[] m_pPieces;
}

int CZlibPacker::Unpack(CStream* pTarget, CStream* pSource, int iPackedSize) {
  iPackedSize = ResolveSize(pSource, iPackedSize);
  if (iPackedSize <= 0) return 0;
  if (m_pInflate == nullptr) {
    m_pInflate = new z_stream{};
    if (inflateInit_(m_pInflate, "1.1.4", static_cast<int>(sizeof(z_stream))) != Z_OK) {
      delete m_pInflate;
      m_pInflate = nullptr;
      ZlibFailure();
    }
  } else if (inflateReset(m_pInflate) != Z_OK) {
    ZlibFailure();
  }
  z_stream& z = *m_pInflate;
  z.next_in = nullptr;
  z.avail_in = 0;
  CMemoryStream* memoryTarget = dynamic_cast<CMemoryStream*>(pTarget);
  // A memory source that holds every packed byte is inflated where it lies.
  CMemoryStream* memorySource = dynamic_cast<CMemoryStream*>(pSource);
  const bool wholeSource = memorySource != nullptr && memorySource->GetBuffer() != nullptr &&
                           memorySource->GetRemaining() >= iPackedSize;
  Bytef* input = nullptr;
  Bytef* output = nullptr;
  int left = iPackedSize;
  if (wholeSource) {
    z.next_in = memorySource->GetBuffer() + memorySource->Tell();
    z.avail_in = static_cast<uInt>(iPackedSize);
    left = 0;
  }
  for (;;) {
    if (z.avail_in == 0) {
      // Packed data that ends before the zlib stream does is damaged.
      if (left == 0) ZlibFailure();
      if (input == nullptr) {
        // Left uninitialised: every byte used is read or inflated first.
        if (m_pPieces == nullptr) m_pPieces = new BYTE[2 * kInflatePiece];
        input = m_pPieces;
        output = input + kInflatePiece;
      }
      int piece = std::min(left, kInflatePiece);
      pSource->Read(input, piece);
      left -= piece;
      z.next_in = input;
      z.avail_in = static_cast<uInt>(piece);
    }
    // A memory target is filled in place while it has room; beyond that
    // the output goes through Write, which grows or refuses as the stream
    // does.
    int room = 0;
    BYTE* direct = memoryTarget != nullptr ? memoryTarget->GetWriteSpace(&room) : nullptr;
    bool inPlace = direct != nullptr && room > 0;
    if (!inPlace && output == nullptr) {
      if (m_pPieces == nullptr) m_pPieces = new BYTE[2 * kInflatePiece];
      input = m_pPieces;
      output = input + kInflatePiece;
    }
    z.next_out = inPlace ? direct : output;
    z.avail_out = inPlace ? static_cast<uInt>(room) : static_cast<uInt>(kInflatePiece);
    uInt before = z.avail_out;
    int rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) ZlibFailure();
    int produced = static_cast<int>(before - z.avail_out);
    if (inPlace) {
      memoryTarget->CommitWrite(produced);
    } else {
      pTarget->Write(output, produced);
    }
    if (rc == Z_STREAM_END) break;
  }
  // Packed bytes behind the end of the zlib stream are passed over, so the
  // source always ends up after the entry.
  if (wholeSource) {
    pSource->Skip(iPackedSize);
  } else if (left > 0) {
    pSource->Skip(left);
  }
  return static_cast<int>(z.total_out);
}
