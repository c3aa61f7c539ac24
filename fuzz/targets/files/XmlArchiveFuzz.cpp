// The XML archive read by identifier: a value's identifier names the call
// that reads it, a block is entered when its identifier is announced.
#include "core/containers/XxxString.h"
#include "files/FileMemory.h"
#include "files/StringBuffer.h"
#include "files/XmlArchive.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Walk takes an identifier modulo this number to choose the read call, so the seeds must number
// their values and blocks to match.
constexpr int kKinds = 9;
constexpr int kMaxDepth = 64;

// Has no false result: it returns true at a zero identifier outside every block, and otherwise
// ends only if a read throws.
bool Walk(CXmlArchive& ar) {
  int depth = 0;
  for (;;) {
    const DWORD id = ar.ReadNextId();
    // Zero closes the innermost block, or ends the walk when none is open.
    if (id == 0) {
      if (depth == 0) return true;
      --depth;
      continue;
    }
    switch (id % kKinds) {
      case 0:
        // A block: its items follow with the next identifiers.
        if (depth < kMaxDepth) {
          ++depth;
        } else {
          // At 64 open blocks the next one is not entered, so depth stays as it is and no closing
          // zero is counted for it.
          ar.NextElement();
        }
        break;
      case 1: ar.ReadUInt(); break;
      case 2: ar.ReadInt(); break;
      case 3: ar.ReadFloat(); break;
      case 4: {
        BYTE buffer[32];
        ar.ReadBinary(buffer, sizeof(buffer));
        break;
      }
      case 5: {
        // Shorter than the seed's 38-character text, so that seed exercises the length limit.
        char text[24];
        ar.ReadText(text, sizeof(text));
        break;
      }
      case 6: {
        char* p = nullptr;
        ar.ReadAllocatedText(&p);
        // The text belongs to the caller and goes back through the file allocator.
        XxxFileFree(p);
        break;
      }
      case 7: {
        CStringBuffer text;
        ar.ReadStringBuffer(text);
        break;
      }
      default: {
        CXxxString text;
        ar.ReadString(text);
        break;
      }
    }
  }
}

// The base must be a multiple of kKinds: with base 9, "Text" gets 14, and 14 % 9 = 5 selects
// ReadText.
void WriteValues(CXmlArchive& ar, DWORD base) {
  ar.WriteUInt(base + 1, "UInt", 4000000000u);
  ar.WriteInt(base + 2, "Int", -77);
  ar.WriteFloat(base + 3, "Float", 0.125f);
  const BYTE bytes[] = {0x00, 0x7F, 0x80, 0xFF, 0x10};
  ar.WriteBinary(base + 4, "Binary", bytes, sizeof(bytes));
  ar.WriteValue(base + 5, "Text", "a text longer than the reader's buffer");
  ar.WriteValue(base + 6, "Allocated", "allocated & <escaped>");
  ar.WriteValue(base + 7, "Buffer", "buffer");
  ar.WriteValue(base + 8, "String", CXxxString("string"));
}

}  // namespace

VORNA_FUZZ_TARGET(xml_archive) {
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  CXmlArchive ar(&stream);
  FuzzRunReader([&] {
    ar.BeginRead();
    return Walk(ar);
  });
  return 0;
}

VORNA_FUZZ_SEEDS(xml_archive) {
  CMemoryStream stream;
  stream.OpenWrite(0, 4096);
  stream.Open(STREAM_WRITE);
  {
    CXmlArchive ar(&stream);
    ar.BeginWrite();
    WriteValues(ar, 0);
    ar.BeginBlock(kKinds, "Block");
    WriteValues(ar, kKinds);
    ar.BeginBlock(2 * kKinds, "Inner");
    WriteValues(ar, 2 * kKinds);
    ar.EndBlock();
    // A block without items: its identifier 27 leaves remainder 0, so Walk enters it and should
    // meet the closing zero next.
    ar.BeginBlock(3 * kKinds, "Empty");
    ar.EndBlock();
    ar.EndBlock();
    ar.EndWrite();
  }
  return {FuzzStreamBytes(stream)};
}
