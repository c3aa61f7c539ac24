// The archive's byte stream: texts with their three length prefixes and the
// 16-bit marker, values, memory and shared files, and blocks that end early
// or announce more than they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/MfcArchive.h"

namespace {

std::vector<BYTE> MfcStored(const CString& text) {
  CMemFile file;
  {
    CArchive archive(&file, CArchive::store);
    archive << text;
    archive.Close();
  }
  const UINT length = static_cast<UINT>(file.GetLength());
  std::vector<BYTE> bytes(length);
  file.SeekToBegin();
  file.Read(bytes.data(), length);
  return bytes;
}

// Reads one text from the bytes; the exception's cause, or -1 when read.
int MfcLoadText(std::vector<BYTE> bytes, CString* text) {
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive archive(&file, CArchive::load);
  try {
    archive >> *text;
  } catch (const CArchiveException& e) {
    return e.m_cause;
  }
  return -1;
}

struct SMfcPrefixCase {
  DWORD dwLength;
  std::vector<BYTE> prefix;
};

TEST(MfcArchiveTest, TextsKeepTheirLengthPrefixesAndRoundTrip) {
  const SMfcPrefixCase cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      // 0xFFFE as a 16-bit length would read as the 16-bit marker.
      {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const SMfcPrefixCase& c : cases) {
    std::string characters(c.dwLength, 'x');
    for (DWORD i = 0; i < c.dwLength; ++i) characters[i] = static_cast<char>('a' + i % 26);
    const CString text(characters);
    const std::vector<BYTE> bytes = MfcStored(text);
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.dwLength) << c.dwLength;
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin())) << c.dwLength;
    EXPECT_EQ(0, std::memcmp(bytes.data() + c.prefix.size(), characters.data(), c.dwLength)) << c.dwLength;
    CString read("before");
    EXPECT_EQ(MfcLoadText(bytes, &read), -1) << c.dwLength;
    EXPECT_EQ(read, text) << c.dwLength;
  }
}

TEST(MfcArchiveTest, SixteenBitTextsReadAsEightBitText) {
  // 0xFF 0xFFFE, then a one-byte prefix of 4 characters: "A", e acute, the
  // euro sign (0x80 in Windows-1252) and a character outside it.
  const std::vector<BYTE> bytes = {0xFF, 0xFE, 0xFF, 0x04, 0x41, 0x00, 0xE9, 0x00, 0xAC, 0x20, 0x00, 0x04};
  CString read;
  ASSERT_EQ(MfcLoadText(bytes, &read), -1);
  EXPECT_EQ(read, CString("A\xE9\x80?"));
  // The marker again where the prefix must be is refused.
  const std::vector<BYTE> twice = {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x00};
  EXPECT_EQ(MfcLoadText(twice, &read), CArchiveException::badIndex);
}

TEST(MfcArchiveTest, ABlockCutShortOrALengthPastItsEndRaisesBeforeReading) {
  const std::vector<BYTE> whole = MfcStored(CString("abcdef"));
  CString read("kept");
  const std::vector<BYTE> cut(whole.begin(), whole.end() - 1);
  EXPECT_EQ(MfcLoadText(cut, &read), CArchiveException::endOfFile);
  EXPECT_EQ(read, CString("kept"));
  struct SBadCase {
    const char* pszName;
    std::vector<BYTE> bytes;
  };
  const SBadCase cases[] = {
      {"empty", {}},
      {"16-bit prefix cut", {0xFF, 0x10}},
      {"32-bit prefix cut", {0xFF, 0xFF, 0xFF, 0x01, 0x00}},
      // Four thousand million characters announced, two there: refused
      // before anything is allocated for them.
      {"32-bit length past the end", {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b'}},
      {"16-bit characters past the end", {0xFF, 0xFE, 0xFF, 0x03, 0x41, 0x00, 0x42, 0x00}},
  };
  for (const SBadCase& c : cases) {
    EXPECT_EQ(MfcLoadText(c.bytes, &read), CArchiveException::endOfFile) << c.pszName;
    EXPECT_EQ(read, CString("kept")) << c.pszName;
  }
}

TEST(MfcArchiveTest, ValuesAreLittleEndianAndAShortBlockRaises) {
  CMemFile file;
  {
    CArchive archive(&file, CArchive::store);
    archive << static_cast<DWORD>(0x11223344u) << static_cast<WORD>(0x5566) << static_cast<BYTE>(0x77)
            << static_cast<LONG>(-2) << 1.5f;
  }
  ASSERT_EQ(file.GetLength(), 15u);
  file.SeekToBegin();
  BYTE bytes[15];
  file.Read(bytes, 15);
  const BYTE expected[15] = {0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x77, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F};
  EXPECT_EQ(0, std::memcmp(bytes, expected, 15));
  CMemFile in(bytes, 15);
  CArchive archive(&in, CArchive::load);
  DWORD d = 0;
  WORD w = 0;
  BYTE b = 0;
  LONG l = 0;
  float f = 0;
  archive >> d >> w >> b >> l >> f;
  EXPECT_EQ(d, 0x11223344u);
  EXPECT_EQ(w, 0x5566);
  EXPECT_EQ(b, 0x77);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(f, 1.5f);
  EXPECT_THROW(archive >> b, CArchiveException);
  // A loading archive does not write, a storing one does not read.
  EXPECT_THROW(archive << b, CArchiveException);
}

TEST(MfcArchiveTest, ASharedFileGrowsByItsStepAndHandsOverAnExactBlock) {
  CSharedFile file(GMEM_MOVEABLE | GMEM_SHARE, 4096);
  {
    CArchive archive(&file, CArchive::store, 4096);
    for (int i = 0; i < 1200; ++i) archive << static_cast<DWORD>(i);
    archive << CString("end");
  }
  EXPECT_EQ(file.GetLength(), 4804u);
  HGLOBAL block = file.Detach();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 4804u);
  EXPECT_EQ(file.GetLength(), 0u);
  CSharedFile reader;
  reader.SetHandle(block, FALSE);
  CArchive archive(&reader, CArchive::load);
  DWORD value = 0;
  for (int i = 0; i < 1200; ++i) archive >> value;
  EXPECT_EQ(value, 1199u);
  CString text;
  archive >> text;
  EXPECT_EQ(text, CString("end"));
  EXPECT_EQ(archive.BytesLeft(), 0u);
  // A handle that does not grow is not written past its end.
  EXPECT_FALSE(reader.Write("x", 1));
  reader.Detach();
  GlobalFree(block);
}

}  // namespace
