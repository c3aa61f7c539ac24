// The application and file information at the head of the game's archives:
// which program wrote the file ("AppInfo") and what kind and version of
// file it is ("FileInfo"), written through a property archive.
#pragma once

#include "core/containers/TextUtilities.h"
#include "core/containers/XxxString.h"
#include "core/objects/XxxVersion.h"
#include "files/StringBuffer.h"

class IPropertyArchive;

class CXxxAppInfo {
 public:
  static constexpr int kShortNameSize = 16;

  CXxxAppInfo();
  CXxxAppInfo(const char* pszName, const char* pszShortName, const GUID& uuid, const XxxVersion& version,
              const XxxVersion& lowVersion, DWORD dwDataChecksum);
  void Set(const char* pszName, const char* pszShortName, const GUID& uuid, const XxxVersion& version,
           const XxxVersion& lowVersion, DWORD dwDataChecksum);
  // Copies at most 15 bytes; blanks and control characters become '_'.
  void SetShortName(const char* pszText);
  void Save(IPropertyArchive& archive) const;
  // Starts from the defaults; an unreadable GUID or version throws
  // CXxxException 0x80048812.
  void Load(IPropertyArchive& archive);

  CXxxString name;
  char shortName[kShortNameSize];
  GUID uuid;
  XxxVersion version;
  XxxVersion lowVersion;
  DWORD dataChecksum;
};

class CXxxFileInfo {
 public:
  CXxxFileInfo();
  CXxxFileInfo(const char* pszType, const GUID& uuid, const XxxVersion& version);
  void Save(IPropertyArchive& archive) const;
  void Load(IPropertyArchive& archive);

  CStringBuffer type;
  GUID uuid;
  XxxVersion version;
};

class CXxxFileHeader {
 public:
  void Save(IPropertyArchive& archive) const;
  void Load(IPropertyArchive& archive);

  CXxxAppInfo appInfo;
  CXxxFileInfo fileInfo;
};
