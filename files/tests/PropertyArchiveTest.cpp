/*
 * Checks that values written to a property archive, in the binary form or the XML form, come back
 * unchanged, and that damaged input ends in a known error code. The writers and readers work on a
 * memory stream, apart from one test that needs a real file and its path. Save and Load drive both
 * forms through the same interface, and the templates around them choose the form. Reading follows
 * one pattern throughout: ReadNextId gives the next identifier, the value is then read or skipped,
 * and 0 ends the block or the document. The number test switches the locale of the whole process
 * and puts it back before its checks.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "files/FileMemory.h"
#include "files/FileStream.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "files/StringBuffer.h"
#include "files/XmlArchive.h"
#include "files/tests/FilesTestSupport.h"

namespace {

// The texts start as "unset" so that a value Load never reached can be told from one that was read
// as empty.
struct Record {
  bool flag = false;
  signed char small = 0;
  BYTE ubyte = 0;
  SHORT s16 = 0;
  WORD u16 = 0;
  LONG s32 = 0;
  DWORD u32 = 0;
  float f = 0;
  std::string text = "unset";
  std::string empty = "unset";
  std::string raw;
};

// Begins and closes the archive itself, so callers pass a fresh one and take the bytes afterwards.
// The identifiers are the contract with Load, which goes by them and not by the names. The text
// under 11 is written as a literal empty string, whatever the record holds, and block 12 is there
// for Load to meet an identifier it has no case for.
void Save(IPropertyArchive& a, const Record& r) {
  a.BeginWrite();
  a.BeginBlock(10, "Main");
  a.WriteBool(1, "Flag", r.flag);
  a.WriteInt8(2, "Small", r.small);
  a.WriteUInt8(3, "UByte", r.ubyte);
  a.WriteInt16(4, "S16", r.s16);
  a.WriteUInt16(5, "U16", r.u16);
  a.WriteInt32(6, "S32", r.s32);
  a.WriteUInt32(7, "U32", r.u32);
  a.WriteFloat(8, "F", r.f);
  a.WriteString(9, "Text", r.text.c_str());
  a.WriteString(11, "Empty", "");
  a.BeginBlock(12, "Unknown");
  a.WriteUInt32(1, "Inner", 5);
  a.EndBlock();
  a.WriteData(13, "Raw", r.raw.data(), static_cast<DWORD>(r.raw.size()));
  a.EndBlock();
  a.Close();
}

// The outer loop walks the document and the inner one the block "Main"; each ends when ReadNextId
// answers 0. An ASSERT that fails here returns from Load alone, so the caller goes on with a
// partly filled record.
void Load(IPropertyArchive& a, Record& r) {
  ASSERT_FALSE(a.BeginRead());
  for (DWORD id = a.ReadNextId(); id != 0; id = a.ReadNextId()) {
    ASSERT_EQ(id, 10u);
    for (DWORD v = a.ReadNextId(); v != 0; v = a.ReadNextId()) {
      switch (v) {
        case 1: r.flag = a.ReadBool(); break;
        case 2: r.small = a.ReadInt8(); break;
        case 3: r.ubyte = a.ReadUInt8(); break;
        case 4: r.s16 = a.ReadInt16(); break;
        case 5: r.u16 = a.ReadUInt16(); break;
        case 6: r.s32 = a.ReadInt32(); break;
        case 7: r.u32 = a.ReadUInt32(); break;
        case 8: r.f = a.ReadFloat(); break;
        case 9: {
          CStringBuffer b;
          a.ReadStringBuffer(b);
          r.text = b.GetText();
          break;
        }
        case 11: {
          // Starts with text in it, so the result is empty only if reading an empty value really
          // clears the buffer.
          CStringBuffer b("x");
          a.ReadStringBuffer(b);
          r.empty = b.GetText();
          break;
        }
        case 13: {
          char buffer[64] = {};
          DWORD n = a.ReadData(buffer, sizeof(buffer));
          // The count from ReadData sets the length, because the sample's raw bytes contain a zero
          // that would end a C string early.
          r.raw.assign(buffer, n);
          break;
        }
        // Passes over the unknown block 12 as a whole. Its inner value has identifier 1, the same
        // as the flag, so stepping into the block here would take that value for the flag.
        default: a.Skip(); break;
      }
    }
  }
}

// Values chosen to show lost signs and widths: -1 and 255 share the bit pattern 0xFF in one byte,
// 65535 fills 16 bits, and 4000000000 is above the largest signed 32-bit number. 1.5 is exact in
// binary, so it can be compared for equality. The text holds characters that XML must escape.
Record Sample() {
  Record r;
  r.flag = true;
  r.small = -1;
  r.ubyte = 255;
  r.s16 = -300;
  r.u16 = 65535;
  r.s32 = -70000;
  r.u32 = 4000000000u;
  r.f = 1.5f;
  r.text = "a < b & c";
  // The explicit length 3 is needed, since the first byte is zero and the string would otherwise
  // be empty.
  r.raw = std::string("\x00\x01\xFE", 3);
  return r;
}

// Save has closed the archive by the time the bytes are copied. The copy goes by the stream's
// size, as the binary form may contain zero bytes.
template <typename Archive>
std::string SaveToText(const Record& r) {
  CMemoryStream s;
  s.OpenWrite(0, 256);
  s.Open(STREAM_WRITE);
  Archive a(&s);
  Save(a, r);
  return std::string(reinterpret_cast<const char*>(s.GetBuffer()), static_cast<size_t>(s.GetSize()));
}

template <typename Archive>
Record LoadFromText(const std::string& text) {
  CMemoryStream s;
  s.OpenRead(text.data(), static_cast<int>(text.size()));
  Archive a(&s);
  Record r;
  Load(a, r);
  return r;
}

// Compares with literals and not with the sample's fields, apart from the raw bytes.
template <typename Archive>
void ExpectRoundTrip() {
  Record in = Sample();
  Record out = LoadFromText<Archive>(SaveToText<Archive>(in));
  EXPECT_TRUE(out.flag);
  EXPECT_EQ(out.small, -1);
  EXPECT_EQ(out.ubyte, 255);
  EXPECT_EQ(out.s16, -300);
  EXPECT_EQ(out.u16, 65535);
  EXPECT_EQ(out.s32, -70000);
  EXPECT_EQ(out.u32, 4000000000u);
  EXPECT_EQ(out.f, 1.5f);
  EXPECT_EQ(out.text, "a < b & c");
  EXPECT_EQ(out.empty, "");
  EXPECT_EQ(out.raw, in.raw);
}

}  // namespace

TEST(PropertyArchive, OneSaveRoutineReadsBackFromBothForms) {
  ExpectRoundTrip<CBinPropertyArchive>();
  ExpectRoundTrip<CXmlPropertyArchive>();
  CMemoryStream s;
  EXPECT_STREQ(CBinPropertyArchive(&s).GetTypeName(), "bin");
  EXPECT_STREQ(CXmlPropertyArchive(&s).GetTypeName(), "xml");
}

// Blocks carry their identifier as pid and values as nid. Binary data is written as two hex digits
// for each byte, so the bytes 00 01 FE become "0001fe" with length 3.
TEST(XmlArchive, DocumentLayoutEscapesAndSignedness) {
  std::string xml = SaveToText<CXmlPropertyArchive>(Sample());
  EXPECT_NE(xml.find("<root>"), std::string::npos);
  EXPECT_NE(xml.find("<Main pid=\"10\">"), std::string::npos);
  EXPECT_NE(xml.find("<Small nid=\"2\" value=\"-1\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<UByte nid=\"3\" value=\"255\"/>"), std::string::npos);
  EXPECT_NE(xml.find("value=\"a &lt; b &amp; c\""), std::string::npos);
  EXPECT_NE(xml.find("<Raw nid=\"13\" value=\"0001fe\" length=\"3\"/>"), std::string::npos);
}

namespace {

// Builds a locale whose decimal point is a comma with localedef (part of
// every glibc system) from a character map and a definition of its own, so
// that no installed locale is needed, and loads it through LOCPATH.
bool LoadCommaLocale(const ScratchFolder& folder) {
  std::string charmap =
      "<code_set_name> VORNA-TEST\n<comment_char> %\n<escape_char> /\n<mb_cur_max> 1\n<mb_cur_min> 1\nCHARMAP\n";
  char line[32];
  // Adds one line for each ASCII code; 65, for example, gives the symbol U0041 with the byte x41.
  for (int c = 0; c < 128; ++c) {
    std::snprintf(line, sizeof(line), "<U%04X> /x%02x\n", c, c);
    charmap += line;
  }
  charmap += "END CHARMAP\n";
  const std::string definition =
      "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n";
  WriteBytes(folder / "charmap", std::vector<unsigned char>(charmap.begin(), charmap.end()));
  WriteBytes(folder / "comma", std::vector<unsigned char>(definition.begin(), definition.end()));
  const std::string charmapPath = folder / "charmap";
  const std::string definitionPath = folder / "comma";
  const std::string output = folder / "vorna_comma";
  const pid_t child = fork();
  if (child == 0) {
    // Sends the child's output and errors to the null device, so that localedef's messages stay
    // out of the test's output.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    // The option -c makes localedef write its output even when it has given warnings.
    execlp("localedef", "localedef", "-c", "-f", charmapPath.c_str(), "-i", definitionPath.c_str(), output.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  // The C library looks for the locale's name as a folder under LOCPATH, which is why the output
  // was put there under the name asked for next. The exit status of localedef is not looked at:
  // whether the locale loads decides the result.
  setenv("LOCPATH", folder.Path().c_str(), 1);
  const bool loaded = std::setlocale(LC_NUMERIC, "vorna_comma") != nullptr;
  unsetenv("LOCPATH");
  return loaded;
}

}  // namespace

// Numbers are written and read in the C locale whatever the user's locale
// is: under a locale with a decimal comma 1.5 is still written "1.5".
TEST(XmlArchive, NumbersUseTheCLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied into a string because the text setlocale returns may be overwritten by the later calls.
  const std::string saved = previous != nullptr ? previous : "C";
  ScratchFolder folder;
  // Tried in order until one succeeds, so a locale is built only on a system that has neither of
  // the two named ones.
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
                     std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr || LoadCommaLocale(folder);
  ASSERT_TRUE(comma) << "no locale with a decimal comma could be installed or built";
  char probe[16];
  // Taken while the new locale is in effect. Without this proof the test would also pass under a
  // locale with a decimal point.
  std::snprintf(probe, sizeof(probe), "%g", 1.5);
  std::string xml = SaveToText<CXmlPropertyArchive>(Sample());
  Record out = LoadFromText<CXmlPropertyArchive>(xml);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_STREQ(probe, "1,5");  // the locale really is in effect
  EXPECT_NE(xml.find("value=\"1.5\""), std::string::npos);
  EXPECT_EQ(out.f, 1.5f);
}

TEST(XmlArchive, EmptyDocumentEmptyBlockAndSkippedBlock) {
  CMemoryStream s;
  s.OpenWrite(0, 256);
  CXmlArchive w(&s);
  w.BeginWrite();
  w.BeginBlock(1, "Empty");
  w.EndBlock();
  w.BeginBlock(2, "Full");
  w.WriteUInt(3, "V", 7);
  w.EndBlock();
  w.WriteBinary(4, "Nothing", "", 0);
  w.WriteInt(5, "After", -5);
  w.EndWrite();
  std::string text(reinterpret_cast<const char*>(s.GetBuffer()), static_cast<size_t>(s.GetSize()));
  // An empty binary value is kept, as a value of length 0.
  EXPECT_NE(text.find("<Nothing nid=\"4\" value=\"\" length=\"0\"/>"), std::string::npos) << text;

  CMemoryStream r;
  r.OpenRead(text.data(), static_cast<int>(text.size()));
  CXmlArchive a(&r);
  a.BeginRead();
  EXPECT_EQ(a.ReadNextId(), 1u);
  EXPECT_EQ(a.ReadNextId(), 0u);  // the empty block ends at once
  EXPECT_EQ(a.ReadNextId(), 2u);
  // Called right after the block's identifier was read, so the value 3 inside is never seen and
  // the next identifier is 4.
  a.NextElement();  // skip the whole block
  EXPECT_EQ(a.ReadNextId(), 4u);
  EXPECT_EQ(a.ReadBinaryLength(), 0u);
  // A marker that must survive: reading an empty value may not touch the buffer, even though there
  // is room for one byte.
  BYTE unused = 0x5A;
  EXPECT_EQ(a.ReadBinary(&unused, 1), 0u);
  EXPECT_EQ(unused, 0x5A);
  EXPECT_EQ(a.ReadNextId(), 5u);
  EXPECT_EQ(a.ReadInt(), -5);
  EXPECT_EQ(a.ReadNextId(), 0u);

  CMemoryStream e;
  e.OpenWrite(0, 64);
  CXmlArchive empty(&e);
  empty.BeginWrite();
  empty.EndWrite();
  e.Open(STREAM_READ);
  CXmlArchive emptyReader(&e);
  emptyReader.BeginRead();
  EXPECT_EQ(emptyReader.ReadNextId(), 0u);
}

// The rows are, in order: no text, no XML, a wrong root, a missing, a non-numeric and a zero
// identifier, a digit that is not hex, and a length of 5 with data for one byte. Zero is refused
// as an identifier because it is the sign for the end of a block.
TEST(XmlArchive, BadDocumentsGiveBadFormat) {
  const char* cases[] = {
      "",
      "not xml at all",
      "<other><a nid=\"1\" value=\"1\"/></other>",
      "<root><a value=\"1\"/></root>",
      "<root><a nid=\"x\" value=\"1\"/></root>",
      "<root><a nid=\"0\" value=\"1\"/></root>",
      "<root><a nid=\"1\" value=\"0g\" length=\"1\"/></root>",
      "<root><a nid=\"1\" value=\"00\" length=\"5\"/></root>",
  };
  for (const char* text : cases) {
    CMemoryStream s;
    s.OpenRead(text, static_cast<int>(std::strlen(text)));
    CXmlPropertyArchive a(&s);
    DWORD code = ThrownCode([&] {
      a.BeginRead();
      while (a.ReadNextId() != 0) {
        char buffer[8];
        a.ReadData(buffer, sizeof(buffer));
      }
    });
    EXPECT_EQ(code, 0x80048811u) << text;
  }
}

// A number value that is not a whole number of its kind is refused with the
// document's name, the element's line, key and identifier; nothing reads as 0.
TEST(XmlArchive, ANumberThatIsNoNumberIsRefusedWithItsFileAndElement) {
  enum class EKind { kUInt, kInt, kFloat };
  // The text in what is also the end of the expected message, so it must match the reader's
  // wording exactly.
  struct Case {
    EKind kind;
    const char* value;
    const char* what;  // empty: read as a number
  };
  // The rows sit on both sides of each limit: 4294967295 is the largest unsigned 32-bit number and
  // 4294967296 is refused. A sign on an unsigned number is refused even for "-0", as is a leading
  // blank. 1e39 is beyond the largest float, about 3.4e38, while "inf" written out is accepted.
  const Case cases[] = {
      {EKind::kUInt, "12", ""},
      {EKind::kUInt, "4294967295", ""},
      {EKind::kUInt, "4294967296", "an unsigned 32-bit number"},
      {EKind::kUInt, "-1", "an unsigned 32-bit number"},
      {EKind::kUInt, "-0", "an unsigned 32-bit number"},
      {EKind::kUInt, "abc", "an unsigned 32-bit number"},
      {EKind::kUInt, "", "an unsigned 32-bit number"},
      {EKind::kUInt, "12x", "an unsigned 32-bit number"},
      {EKind::kInt, "-2147483648", ""},
      {EKind::kInt, "2147483647", ""},
      {EKind::kInt, "2147483648", "a signed 32-bit number"},
      {EKind::kInt, " 5", "a signed 32-bit number"},
      {EKind::kInt, "five", "a signed 32-bit number"},
      {EKind::kFloat, "1.5", ""},
      {EKind::kFloat, "-2e-3", ""},
      {EKind::kFloat, "inf", ""},
      {EKind::kFloat, "1,5", "a number"},
      {EKind::kFloat, "fast", "a number"},
      {EKind::kFloat, "1e39", "a number"},
      {EKind::kFloat, "", "a number"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("<root>\n  <Block pid=\"1\">\n    <Speed nid=\"7\" value=\"") + c.value +
                             "\"/>\n  </Block>\n</root>\n";
    CMemoryStream s;
    s.OpenRead(text.data(), static_cast<int>(text.size()));
    CXmlArchive a(&s);
    a.SetName("Profile.xml");
    a.BeginRead();
    ASSERT_EQ(a.ReadNextId(), 1u);
    ASSERT_EQ(a.ReadNextId(), 7u);
    std::string message;
    DWORD code = 0;
    // A double holds every 32-bit integer and every float exactly, so one variable serves all
    // three kinds.
    double value = 0;
    try {
      if (c.kind == EKind::kUInt) value = a.ReadUInt();
      if (c.kind == EKind::kInt) value = a.ReadInt();
      if (c.kind == EKind::kFloat) value = a.ReadFloat();
    } catch (CXxxException& e) {
      code = e.GetCode();
      message = e.GetText();
    }
    if (*c.what == '\0') {
      EXPECT_EQ(code, 0u) << c.value;
      // A float is expected as strtof rounds it: -2e-3 has no exact binary form, and the double
      // nearest to it would differ from the float that was read.
      const double expected =
          c.kind == EKind::kFloat ? static_cast<double>(std::strtof(c.value, nullptr)) : std::strtod(c.value, nullptr);
      EXPECT_EQ(value, expected) << c.value;
      continue;
    }
    EXPECT_EQ(code, 0x80048811u) << c.value;
    EXPECT_EQ(message, std::string("Profile.xml:3: <Speed nid=\"7\">: \"") + c.value + "\" is not " + c.what);
  }
}

// Through the property archive, on a file stream without a name of its own:
// the file's path names the document.
TEST(XmlArchive, TheRefusalOfAFileNamesItsPath) {
  const std::string path = ::testing::TempDir() + "xml_archive_bad_number.xml";
  const std::string text = "<root>\n<Count nid=\"3\" value=\"many\"/>\n</root>\n";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  CFileStream stream(path.c_str());
  stream.Open(STREAM_READ);
  CXmlPropertyArchive a(&stream);
  std::string message;
  const DWORD code = ThrownCode([&] {
    a.BeginRead();
    ASSERT_EQ(a.ReadNextId(), 3u);
    // Keeps the message and throws the exception on, so that ThrownCode still gets to see its
    // code.
    try {
      a.ReadUInt32();
    } catch (CXxxException& e) {
      message = e.GetText();
      throw;
    }
  });
  EXPECT_EQ(code, 0x80048811u);
  EXPECT_EQ(message, path + ":2: <Count nid=\"3\">: \"many\" is not an unsigned 32-bit number");
  stream.Close();
  std::remove(path.c_str());
}

// Form 0 is binary and form 1 is XML. Both archives are made on the one stream, but only the
// chosen one is used.
TEST(PropertyArchive, TextReadsAreBoundedByTheBuffer) {
  for (int form = 0; form < 2; ++form) {
    CMemoryStream s;
    s.OpenWrite(0, 256);
    s.Open(STREAM_WRITE);
    CBinPropertyArchive bin(&s);
    CXmlPropertyArchive xml(&s);
    IPropertyArchive& w = form == 0 ? static_cast<IPropertyArchive&>(bin) : xml;
    w.BeginWrite();
    w.WriteString(1, "Long", "0123456789abcdef");
    w.WriteUInt16(2, "Wide", 7);
    w.Close();
    s.Open(STREAM_READ);
    CBinPropertyArchive binR(&s);
    CXmlPropertyArchive xmlR(&s);
    IPropertyArchive& r = form == 0 ? static_cast<IPropertyArchive&>(binR) : xmlR;
    ASSERT_FALSE(r.BeginRead());
    // One byte more than the size passed to ReadText. Of the 16 characters, four and the
    // terminator fit into 5 bytes, and the sixth must still be 'Z'.
    char small[6];
    std::memset(small, 'Z', sizeof(small));
    ASSERT_EQ(r.ReadNextId(), 1u);
    r.ReadText(small, 5);
    EXPECT_STREQ(small, "0123");
    EXPECT_EQ(small[5], 'Z');
    // The cut-off text must have been consumed whole, or the next identifier would be read from
    // its remains.
    ASSERT_EQ(r.ReadNextId(), 2u);
    if (form == 0) {
      EXPECT_EQ(ThrownCode([&] { r.ReadUInt32(); }), 0x80048811u);  // stored width 2
    } else {
      // The XML form keeps the number as text without a width, so a value written as 16 bits can
      // be read as 32.
      EXPECT_EQ(r.ReadUInt32(), 7u);
    }
  }
}

// SkipRest starts at the top level and has to pass over the value and the nested block. Stopping
// at the end of block B would leave the stream short of its size.
TEST(PropertyArchive, SkipRestStopsAtTheClosingMarker) {
  CMemoryStream s;
  s.OpenWrite(0, 64);
  s.Open(STREAM_WRITE);
  CBinPropertyArchive w(&s);
  w.BeginWrite();
  w.WriteUInt32(1, "A", 1);
  w.BeginBlock(2, "B");
  w.WriteUInt32(3, "C", 3);
  w.EndBlock();
  w.Close();
  s.Open(STREAM_READ);
  CBinPropertyArchive r(&s);
  ASSERT_FALSE(r.BeginRead());
  r.SkipRest();
  EXPECT_EQ(s.Tell(), s.GetSize());
}

TEST(PropertyArchive, EveryTruncationAndSeededCorruptionFailsCleanly) {
  const std::string forms[2] = {SaveToText<CBinPropertyArchive>(Sample()), SaveToText<CXmlPropertyArchive>(Sample())};
  // 0 is allowed because damage may leave a readable archive, for instance when it changes one
  // letter of a text.
  const std::set<DWORD> allowed = {0, 0x80048001u, 0x80048811u};
  // The fixed seed gives the same damage on each run, so a failure can be repeated from the form
  // and round in its message.
  std::mt19937 random(7);
  for (int form = 0; form < 2; ++form) {
    const std::string& good = forms[form];
    auto tryLoad = [&](const std::string& bytes) {
      return ThrownCode([&] {
        CMemoryStream s;
        s.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
        CBinPropertyArchive bin(&s);
        CXmlPropertyArchive xml(&s);
        IPropertyArchive& a = form == 0 ? static_cast<IPropertyArchive&>(bin) : xml;
        if (a.BeginRead()) return;
        // A std::function, because the walk calls itself for nested blocks. It enters 10 and 12,
        // the blocks Save writes, and reads any other value as text whatever its type.
        std::function<void()> walk = [&] {
          for (DWORD id = a.ReadNextId(); id != 0; id = a.ReadNextId()) {
            if (id == 10 || id == 12) {
              walk();
            } else {
              char buffer[32];
              a.ReadText(buffer, sizeof(buffer));
            }
          }
        };
        walk();
      });
    };
    // Cuts the archive at each length from 0 up to one byte short of whole.
    for (size_t n = 0; n < good.size(); ++n) {
      DWORD code = tryLoad(good.substr(0, n));
      EXPECT_TRUE(allowed.count(code)) << form << " " << n << " " << std::hex << code;
    }
    for (int round = 0; round < 200; ++round) {
      std::string bad = good;
      // Overwrites two bytes at random places; they may coincide or receive the value they already
      // had.
      for (int k = 0; k < 2; ++k) bad[random() % bad.size()] = static_cast<char>(random());
      DWORD code = tryLoad(bad);
      EXPECT_TRUE(allowed.count(code)) << form << " " << round << " " << std::hex << code;
    }
  }
}
