// Writers and readers of "Game.orc" images in memory for the tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors/XxxException.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "gamedata/tables/GameDataTables.h"

using Bytes = std::vector<BYTE>;

// Runs the writer on a fresh archive of the chosen form and gives the bytes.
inline Bytes WriteImage(bool bXml, const std::function<void(IPropertyArchive&)>& write) {
  CMemoryStream s;
  s.OpenWrite(0, 4096);
  s.Open(STREAM_WRITE);
  CBinPropertyArchive bin(&s);
  CXmlPropertyArchive xml(&s);
  IPropertyArchive& a = bXml ? static_cast<IPropertyArchive&>(xml) : bin;
  a.BeginWrite();
  write(a);
  a.Close();
  return Bytes(s.GetBuffer(), s.GetBuffer() + s.GetSize());
}

inline Bytes WriteTables(CGameDataTables& tables, bool bXml = false) {
  return WriteImage(bXml, [&](IPropertyArchive& a) { tables.WriteKeyed(&a); });
}

// Loads an image of either form; exceptions become their codes.
inline DWORD LoadImage(CGameDataTables& tables, const Bytes& bytes, bool bXml = false) {
  try {
    CMemoryStream s;
    s.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
    if (!bXml) return tables.LoadFromStreamChecked(&s);
    CXmlPropertyArchive xml(&s);
    bool bNot = false;
    return tables.LoadFromArchive(&xml, static_cast<int>(bytes.size()), &bNot);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
}

// Reads one section block of an image written by WriteImage: calls read with
// a context standing inside the first top-level block.
inline void ReadSectionImage(const Bytes& bytes, bool bXml, CGameDataTables* pTables,
                             const std::function<void(const SGameDataArchiveContext&)>& read) {
  CMemoryStream s;
  s.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CBinPropertyArchive bin(&s);
  CXmlPropertyArchive xml(&s);
  IPropertyArchive& a = bXml ? static_cast<IPropertyArchive&>(xml) : bin;
  ASSERT_FALSE(a.BeginRead());
  ASSERT_NE(a.ReadNextId(), 0u);
  SGameDataArchiveContext context;
  context.pArchive = &a;
  context.pTables = pTables;
  context.iMaxCount = static_cast<int>(bytes.size());
  read(context);
}

inline std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
