// Any text goes through the XML archive and the XML property archive and
// reads back byte for byte: control characters and bytes of the system's
// code page included, ordinary texts still stored as they are.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "files/FileMemory.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "files/StringBuffer.h"
#include "files/XmlArchive.h"
#include "files/tests/FilesTestSupport.h"

namespace {

struct TextCase {
  std::string text;
  bool stored;  // stored as it is (no escaping)
};

std::string AllBytes() {
  std::string text;
  for (int c = 1; c < 256; ++c) text += static_cast<char>(c);
  return text;
}

const std::vector<TextCase>& Cases() {
  static const std::vector<TextCase> cases = {
      {"plain text", true},
      {"", true},
      {"a < b & c \"q\" 'q'", true},
      {"back\\slash \\x41 stays", true},
      {"tab\there, line\r\nbreak", true},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", true},  // UTF-8, a four-byte character too
      {"a\x01" "b", false},
      {"caf\xe9", false},                     // the system's code page
      {"\x7f\x1f\x0b\x0c", false},
      {"\\ and \x02", false},                 // backslash in an escaped text
      {"\xc0\xaf", false},                    // overlong form
      {"\xed\xa0\x80", false},                // surrogate
      {"\xef\xbf\xbe", false},                // U+FFFE
      {"\xf4\x90\x80\x80", false},            // beyond U+10FFFF
      {"\xc3", false},                        // sequence cut short
      {AllBytes(), false},
  };
  return cases;
}

std::string Document(CMemoryStream& s) { return std::string(reinterpret_cast<const char*>(s.GetBuffer()), s.GetSize()); }

}  // namespace

TEST(XmlArchiveText, EveryTextReadsBackByteForByteThroughEveryRead) {
  for (size_t i = 0; i < Cases().size(); ++i) {
    const TextCase& c = Cases()[i];
    SCOPED_TRACE(i);
    CMemoryStream s;
    s.OpenWrite(0, 4096);
    CXmlArchive writer(&s);
    writer.BeginWrite();
    for (DWORD id = 1; id <= 4; ++id) writer.WriteValue(id, "Text", c.text.c_str());
    writer.EndWrite();
    const std::string xml = Document(s);
    EXPECT_EQ(xml.find("escaped=\"1\"") == std::string::npos, c.stored) << xml;

    s.Close();
    s.Open(STREAM_READ);
    CXmlArchive reader(&s);
    ASSERT_NO_THROW(reader.BeginRead()) << xml;
    ASSERT_EQ(reader.ReadNextId(), 1u);
    CXxxString text;
    reader.ReadString(text);
    EXPECT_EQ(std::string(text.GetText(), text.GetLength()), c.text);
    ASSERT_EQ(reader.ReadNextId(), 2u);
    CStringBuffer buffer;
    reader.ReadStringBuffer(buffer);
    EXPECT_EQ(std::string(buffer.GetText()), c.text);
    ASSERT_EQ(reader.ReadNextId(), 3u);
    char* allocated = nullptr;
    EXPECT_EQ(reader.ReadAllocatedText(&allocated), static_cast<int>(c.text.size()));
    EXPECT_EQ(std::string(allocated), c.text);
    XxxFileFree(allocated);
    ASSERT_EQ(reader.ReadNextId(), 4u);
    std::vector<char> fixed(c.text.size() + 1, 'z');
    reader.ReadText(fixed.data(), static_cast<int>(fixed.size()));
    EXPECT_EQ(std::string(fixed.data()), c.text);
    EXPECT_EQ(reader.ReadNextId(), 0u);
  }
}

TEST(XmlArchiveText, PropertyArchiveProfileNameRoundTrip) {
  for (const TextCase& c : Cases()) {
    CMemoryStream s;
    s.OpenWrite(0, 4096);
    {
      CXmlPropertyArchive writer(&s);
      writer.BeginWrite();
      writer.BeginBlock(1, "Profile");
      writer.WriteString(2, "Name", c.text.c_str());
      writer.WriteUInt32(3, "Wins", 7);
      writer.EndBlock();
      writer.Close();
    }
    s.Close();
    s.Open(STREAM_READ);
    CXmlPropertyArchive reader(&s);
    ASSERT_NO_THROW(reader.BeginRead());
    ASSERT_EQ(reader.ReadNextId(), 1u);
    ASSERT_EQ(reader.ReadNextId(), 2u);
    CXxxString name;
    reader.ReadString(name);
    EXPECT_EQ(std::string(name.GetText(), name.GetLength()), c.text);
    ASSERT_EQ(reader.ReadNextId(), 3u);
    EXPECT_EQ(reader.ReadUInt32(), 7u);
  }
}

TEST(XmlArchiveText, StoredForms) {
  CMemoryStream s;
  s.OpenWrite(0, 4096);
  CXmlArchive writer(&s);
  writer.BeginWrite();
  writer.WriteValue(1, "A", "caf\xe9 \\ a\x01" "b \xc3\xa9");
  writer.WriteValue(2, "B", "a\\b");
  writer.EndWrite();
  const std::string xml = Document(s);
  // Only what cannot stand is escaped; the rest stays readable.
  EXPECT_NE(xml.find("<A nid=\"1\" value=\"caf\\xe9 \\\\ a\\x01b &#xE9;\" escaped=\"1\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<B nid=\"2\" value=\"a\\b\"/>"), std::string::npos) << xml;
}

// Documents written by hand: escaped values read back as their bytes; an
// escape the writer never makes, or an unknown marker, is refused.
TEST(XmlArchiveText, HandWrittenEscapesAndRefusals) {
  struct Case {
    const char* attributes;
    const char* text;  // null: refused with 0x80048811
  } cases[] = {
      {"value=\"a\\x01b\\\\c\\x41\" escaped=\"1\"", "a\x01" "b\\cA"},
      {"value=\"caf\\xE9\" escaped=\"1\"", "caf\xe9"},
      {"value=\"a\\x01b\"", "a\\x01b"},  // no marker: the text as it stands
      {"value=\"\" escaped=\"1\"", ""},
      {"value=\"a\\qb\" escaped=\"1\"", nullptr},
      {"value=\"a\\x4\" escaped=\"1\"", nullptr},
      {"value=\"a\\x00b\" escaped=\"1\"", nullptr},
      {"value=\"a\\\" escaped=\"1\"", nullptr},
      {"value=\"a\" escaped=\"2\"", nullptr},
      {"value=\"a\" escaped=\"\"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    const std::string xml = std::string("<?xml version=\"1.0\"?>\n<root><T nid=\"5\" ") + c.attributes + "/></root>\n";
    CMemoryStream s;
    s.OpenRead(reinterpret_cast<const BYTE*>(xml.data()), static_cast<int>(xml.size()));
    CXmlArchive reader(&s);
    reader.BeginRead();
    ASSERT_EQ(reader.ReadNextId(), 5u);
    CXxxString text;
    if (c.text == nullptr) {
      EXPECT_EQ(ThrownCode([&] { reader.ReadString(text); }), 0x80048811u);
    } else {
      reader.ReadString(text);
      EXPECT_EQ(std::string(text.GetText(), text.GetLength()), c.text);
    }
  }
}
