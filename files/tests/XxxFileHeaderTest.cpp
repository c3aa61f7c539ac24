/*
 * Saves a file header through a property archive into memory, loads it back and compares the
 * fields, once in binary and once in XML form. The templates take the archive type, so both forms
 * go through the same checks from SampleHeader to RoundTrip. The remaining tests cover the
 * shortening of names, unknown keys, a missing block and a version text that cannot be parsed.
 */
#include "files/XxxFileHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/errors/XxxException.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"

namespace {

CXxxFileHeader SampleHeader() {
  CXxxFileHeader h;
  GUID app{};
  GUID kind{};
  // The versions start zeroed because they are later compared with memcmp, which looks at every
  // byte of the struct.
  XxxVersion v{};
  XxxVersion low{};
  XxxParseGuid(&app, "01234567-89ab-cdef-0123-456789abcdef");
  XxxParseGuid(&kind, "fedcba98-7654-3210-fedc-ba9876543210");
  v.Parse("1.05b.123");
  low.Parse("1.2");
  h.appInfo.Set("My Game", "My Game  2", app, v, low, 0xDEADBEEF);
  h.fileInfo = CXxxFileInfo("Campaign", kind, v);
  return h;
}

template <typename Archive>
CXxxFileHeader RoundTrip(const CXxxFileHeader& h) {
  CMemoryStream s;
  s.OpenWrite(0, 256);
  Archive w(&s);
  w.BeginWrite();
  h.Save(w);
  w.Close();
  // Opening for reading starts again at the first byte written. BeginRead returns false when the
  // start of the archive is accepted.
  s.Open(STREAM_READ);
  Archive r(&s);
  EXPECT_FALSE(r.BeginRead());
  CXxxFileHeader out;
  out.Load(r);
  return out;
}

}  // namespace

TEST(XxxFileHeader, ShortNameRules) {
  CXxxAppInfo info;
  info.SetShortName("My Game  2");
  // Each space becomes its own underscore, so two spaces give two. The 20 letters below are cut to
  // 15.
  EXPECT_STREQ(info.shortName, "My_Game__2");
  info.SetShortName("abcdefghijklmnopqrst");
  EXPECT_STREQ(info.shortName, "abcdefghijklmno");
}

template <typename Archive>
void ExpectHeaderRoundTrip() {
  CXxxFileHeader in = SampleHeader();
  CXxxFileHeader out = RoundTrip<Archive>(in);
  EXPECT_STREQ(out.appInfo.name, "My Game");
  EXPECT_STREQ(out.appInfo.shortName, "My_Game__2");
  EXPECT_EQ(std::memcmp(&out.appInfo.uuid, &in.appInfo.uuid, sizeof(GUID)), 0);
  EXPECT_EQ(std::memcmp(&out.appInfo.version, &in.appInfo.version, sizeof(XxxVersion)), 0);
  EXPECT_EQ(std::memcmp(&out.appInfo.lowVersion, &in.appInfo.lowVersion, sizeof(XxxVersion)), 0);
  EXPECT_EQ(out.appInfo.dataChecksum, 0xDEADBEEFu);
  EXPECT_STREQ(out.fileInfo.type, "Campaign");
  EXPECT_EQ(std::memcmp(&out.fileInfo.uuid, &in.fileInfo.uuid, sizeof(GUID)), 0);
}

TEST(XxxFileHeader, RoundTripsInBothForms) {
  ExpectHeaderRoundTrip<CBinPropertyArchive>();
  ExpectHeaderRoundTrip<CXmlPropertyArchive>();
}

TEST(XxxFileHeader, ExtraKeysSkippedMissingFileInfoAndBadVersion) {
  CMemoryStream s;
  s.OpenWrite(0, 256);
  CBinPropertyArchive w(&s);
  w.BeginWrite();
  w.BeginBlock(100, "AppInfo");
  // Key 100 is also the id of the enclosing block; ids count within their block, so the two do not
  // clash.
  w.WriteString(100, "Name", "Later");
  w.WriteUInt32(999, "Extra", 1);
  w.EndBlock();
  w.Close();
  s.Open(STREAM_READ);
  CBinPropertyArchive r(&s);
  ASSERT_FALSE(r.BeginRead());
  CXxxFileHeader h;
  h.Load(r);
  EXPECT_STREQ(h.appInfo.name, "Later");
  // Without a FileInfo block Load still succeeds and the type stays empty.
  EXPECT_STREQ(h.fileInfo.type, "");

  CMemoryStream b;
  b.OpenWrite(0, 256);
  CXmlPropertyArchive bw(&b);
  bw.BeginWrite();
  bw.BeginBlock(200, "FileInfo");
  bw.WriteString(300, "Version", "not a version");
  bw.EndBlock();
  bw.Close();
  b.Open(STREAM_READ);
  CXmlPropertyArchive br(&b);
  br.BeginRead();
  CXxxFileHeader bad;
  // Stays 0 if Load throws nothing, so the comparison below fails in that case too.
  DWORD code = 0;
  try {
    bad.Load(br);
  } catch (CXxxException& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0x80048812u);
}
