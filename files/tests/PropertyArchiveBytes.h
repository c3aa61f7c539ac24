// The bytes of a property archive that a function writes, in the binary or
// the XML form: fixtures and fuzz seeds for the readers of property archives.
#pragma once

#include <functional>
#include <vector>

#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"

inline std::vector<BYTE> WritePropertyArchiveBytes(bool xml, const std::function<void(IPropertyArchive&)>& write) {
  CMemoryStream stream;
  stream.OpenWrite(0x1000, 0x1000);
  if (xml) {
    CXmlPropertyArchive archive(&stream);
    archive.BeginWrite();
    write(archive);
    archive.Close();
  } else {
    CBinPropertyArchive archive(&stream);
    archive.BeginWrite();
    write(archive);
    archive.Close();
  }
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}
