// Both forms of the property archive (binary chunks, XML) read by a reader
// that takes each item by the kind its identifier names, as the game's own
// record readers do: blocks are entered, values read by every typed call.
#include <cstring>

#include "core/containers/XxxString.h"
#include "files/FileMemory.h"
#include "files/PropertyArchive.h"
#include "files/StringBuffer.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Walk takes an identifier modulo this number, and IdOf builds on it, so the case labels and the
// kinds in WriteValues must change together. IdOf(9, 1) is 9 + 14 * 2 = 37, and 37 % 14 gives 9
// again, a string.
constexpr int kKinds = 14;
constexpr int kMaxDepth = 64;

// The identifier of the n-th item of a kind in the seeds.
DWORD IdOf(int kind, int n) { return static_cast<DWORD>(kind + kKinds * (n + 1)); }

// Each call consumes one level up to its id of 0, so after a nested call the loop goes on with the
// item behind that block. The identifier alone decides what is treated as a block.
bool Walk(IPropertyArchive& ar, int depth) {
  while (const DWORD id = ar.ReadNextId()) {
    switch (id % kKinds) {
      case 0:
        // Skipping at this depth bounds the recursion, whatever nesting the input claims.
        if (depth >= kMaxDepth) {
          ar.Skip();
        } else if (!Walk(ar, depth + 1)) {
          return false;
        }
        break;
      case 1: ar.ReadBool(); break;
      case 2: ar.ReadUInt8(); break;
      case 3: ar.ReadInt8(); break;
      case 4: ar.ReadUInt16(); break;
      case 5: ar.ReadInt16(); break;
      case 6: ar.ReadUInt32(); break;
      case 7: ar.ReadInt32(); break;
      case 8: ar.ReadFloat(); break;
      case 9: {
        CXxxString text;
        ar.ReadString(text);
        break;
      }
      case 10: {
        CStringBuffer text;
        ar.ReadStringBuffer(text);
        break;
      }
      case 11: {
        void* p = nullptr;
        ar.ReadAllocated(&p);
        XxxFileFree(p);
        break;
      }
      case 12: {
        // The seed's text has 38 characters, so it exceeds this buffer and exercises the length
        // limit passed to ReadText.
        char text[24];
        ar.ReadText(text, sizeof(text));
        break;
      }
      default: {
        BYTE buffer[32];
        // Only sizes above a million are skipped. Items between 33 bytes and that limit still
        // reach ReadData with a buffer smaller than their data.
        if (ar.GetDataSize() > 1000000) {
          ar.Skip();
        } else {
          ar.ReadData(buffer, sizeof(buffer));
        }
        break;
      }
    }
  }
  return true;
}

// Writes one item of every kind except the block. n keeps the identifiers apart: 15 to 27 for 0,
// 29 to 41 for 1; the multiples of 14 are left for blocks.
void WriteValues(IPropertyArchive& ar, int n) {
  ar.WriteBool(IdOf(1, n), "Bool", true);
  ar.WriteUInt8(IdOf(2, n), "UInt8", 200);
  ar.WriteInt8(IdOf(3, n), "Int8", -5);
  ar.WriteUInt16(IdOf(4, n), "UInt16", 65000);
  ar.WriteInt16(IdOf(5, n), "Int16", -30000);
  ar.WriteUInt32(IdOf(6, n), "UInt32", 0xDEADBEEFu);
  ar.WriteInt32(IdOf(7, n), "Int32", -123456789);
  ar.WriteFloat(IdOf(8, n), "Float", 1.5f);
  ar.WriteString(IdOf(9, n), "String", "a string");
  ar.WriteString(IdOf(10, n), "Buffer", CXxxString("another string"));
  const BYTE bytes[] = {0, 1, 2, 3, 0xFE, 0xFF};
  ar.WriteData(IdOf(11, n), "Allocated", bytes, sizeof(bytes));
  ar.WriteString(IdOf(12, n), "Text", "a text longer than the reader's buffer");
  ar.WriteData(IdOf(13, n), "Data", bytes, sizeof(bytes));
}

FuzzBytes WriteSeed(bool bXml) {
  CMemoryStream stream;
  stream.OpenWrite(0, 4096);
  stream.Open(STREAM_WRITE);
  CBinPropertyArchive bin(&stream);
  CXmlPropertyArchive xml(&stream);
  // The cast gives both branches one base type, so ar refers to the chosen archive itself. Both
  // share the stream, but only the chosen one writes to it.
  IPropertyArchive& ar = bXml ? static_cast<IPropertyArchive&>(xml) : bin;
  ar.BeginWrite();
  WriteValues(ar, 0);
  ar.BeginBlock(IdOf(0, 0), "Outer");
  WriteValues(ar, 1);
  ar.BeginBlock(IdOf(0, 1), "Inner");
  WriteValues(ar, 2);
  ar.EndBlock();
  // A block without items makes the nested Walk return at once.
  ar.BeginBlock(IdOf(0, 2), "Empty");
  ar.EndBlock();
  ar.EndBlock();
  ar.Close();
  return FuzzStreamBytes(stream);
}

}  // namespace

VORNA_FUZZ_TARGET(property_archive) {
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  // The size test comes first to keep memcmp inside the input. Shorter inputs and any other
  // opening bytes go to the XML reader.
  const bool bBinary = size >= 4 && std::memcmp(data, "\xCF\x70\xFE\xED", 4) == 0;
  CBinPropertyArchive bin(&stream);
  CXmlPropertyArchive xml(&stream);
  IPropertyArchive& ar = bBinary ? static_cast<IPropertyArchive&>(bin) : xml;
  // BeginRead returns true on failure, so the walk starts only after a good opening.
  FuzzRunReader([&] { return !ar.BeginRead() && Walk(ar, 0); });
  bin.GetArchive().SetStream(nullptr);
  return 0;
}

// The same values in both forms, so each reader starts from a well-formed input.
VORNA_FUZZ_SEEDS(property_archive) { return {WriteSeed(false), WriteSeed(true)}; }
