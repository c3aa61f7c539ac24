/*
 * Builds a game-file package wholly in memory. The header is first serialised as XML into its own
 * stream and put at the front of the entry list, then each entry is added to a zlib-packing
 * archive over the output stream, and the bytes are copied out. With no entries given, the package
 * still holds FileHeader.xml.
 */
#include "game/gamefiles/GameFilePackage.h"

#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/Packer.h"
#include "files/PropertyArchive.h"
#include "game/gamefiles/GameFileArchive.h"

CXxxFileHeader XxxMakeGameFileHeader(const CXxxAppInfo& appInfo, const char* pszType, const GUID& uuid) {
  CXxxFileHeader header;
  header.appInfo = appInfo;
  XxxVersion version{};
  // The version starts zeroed, so setting the major number alone gives 1.0.0.
  version.m_byMajor = 1;
  header.fileInfo = CXxxFileInfo(pszType, uuid, version);
  return header;
}

std::vector<BYTE> XxxBuildGameFilePackage(const CXxxFileHeader& header,
                                          const std::vector<SGameFilePackageEntry>& entries) {
  CMemoryStream image;
  image.OpenWrite(0x8000, 0x10000);
  CPackArchive package(XxxGameFileKey1(), XxxGameFileKey2(), "");
  CZlibPacker zlib;
  package.AddPacker(&zlib);
  package.SetDefaultPacker(&zlib);
  package.SetStream(&image);
  CMemoryStream headerStream;
  headerStream.OpenWrite(0x1000, 0x1000);
  CXmlPropertyArchive archive(&headerStream);
  archive.BeginWrite();
  header.Save(archive);
  // The archive is closed before the header stream's buffer and size are taken below.
  archive.Close();
  std::vector<SGameFilePackageEntry> all;
  all.push_back({"FileHeader.xml", std::vector<BYTE>(headerStream.GetBuffer(),
                                                     headerStream.GetBuffer() + headerStream.GetSize())});
  all.insert(all.end(), entries.begin(), entries.end());
  for (const SGameFilePackageEntry& entry : all) {
    // A new input per entry; the Flush below runs while this stream still exists.
    CMemoryStream input;
    input.OpenRead(entry.bytes.data(), static_cast<int>(entry.bytes.size()));
    package.AddFileFromMemory(entry.strName.c_str(), &input, -1, nullptr);
    package.Flush();
  }
  return std::vector<BYTE>(image.GetBuffer(), image.GetBuffer() + image.GetSize());
}
