// Writing shells into a fresh keyed archive (binary or XML) and reading them
// back, with the name lists and the entity-type table a shell refers into.
#pragma once

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <functional>
#include <string>

#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/ShellArchive.h"

enum class EArchiveForm { kBinary, kXml };

inline const char* FormName(EArchiveForm form) { return form == EArchiveForm::kBinary ? "binary" : "xml"; }

struct SShellFixture {
  CShellNameLists tables;
  CEntityTypeTable types;
  // What the archives refer into: the lists above unless a test points
  // them at other tables.
  IShellTables* pTables = &tables;
  CEntityTypeTable* pTypes = &types;

  SShellFixture() { tables.m_dwLoadFlags = kLoadEntityTypes | kLoadActionChains; }

  SShellArchive Context(IPropertyArchive& a) {
    SShellArchive ar;
    ar.pArchive = &a;
    ar.pTables = pTables;
    ar.pEntityTypes = pTypes;
    return ar;
  }

  // The body writes into block 1 "Root" of a new archive.
  std::string Write(EArchiveForm form, const std::function<void(SShellArchive&)>& body) {
    CMemoryStream s;
    s.OpenWrite(0, 256);
    s.Open(STREAM_WRITE);
    if (form == EArchiveForm::kBinary) {
      CBinPropertyArchive a(&s);
      WriteInto(a, body);
    } else {
      CXmlPropertyArchive a(&s);
      WriteInto(a, body);
    }
    return std::string(reinterpret_cast<const char*>(s.GetBuffer()), static_cast<size_t>(s.GetSize()));
  }

  // The body reads the contents of block 1 (the archive stands inside it).
  void Read(EArchiveForm form, const std::string& data, const std::function<void(SShellArchive&)>& body) {
    CMemoryStream s;
    s.OpenRead(data.data(), static_cast<int>(data.size()));
    if (form == EArchiveForm::kBinary) {
      CBinPropertyArchive a(&s);
      ReadFrom(a, body);
    } else {
      CXmlPropertyArchive a(&s);
      ReadFrom(a, body);
    }
  }

  template <class T>
  void RoundTrip(EArchiveForm form, const T& in, T& out) {
    const std::string data = Write(form, [&](SShellArchive& ar) { in.WriteKeyed(ar); });
    Read(form, data, [&](SShellArchive& ar) { out.ReadKeyed(ar); });
  }

  // The keys the body writes, as "key" for a value and "key{...}" for a
  // block, separated by spaces.
  std::string Keys(const std::function<void(SShellArchive&)>& body) {
    const std::string xml = Write(EArchiveForm::kXml, body);
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    std::string out;
    if (doc != nullptr) {
      xmlNodePtr root = xmlDocGetRootElement(doc);
      for (xmlNodePtr n = root != nullptr ? root->children : nullptr; n != nullptr; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) out = Dump(n->children);
      }
      xmlFreeDoc(doc);
    }
    return out;
  }

 private:
  void WriteInto(IPropertyArchive& a, const std::function<void(SShellArchive&)>& body) {
    SShellArchive ar = Context(a);
    a.BeginWrite();
    a.BeginBlock(1, "Root");
    body(ar);
    a.EndBlock();
    a.Close();
  }

  void ReadFrom(IPropertyArchive& a, const std::function<void(SShellArchive&)>& body) {
    SShellArchive ar = Context(a);
    if (a.BeginRead()) return;
    if (a.ReadNextId() != 1) return;
    body(ar);
  }

  static std::string Dump(xmlNodePtr first) {
    std::string out;
    for (xmlNodePtr n = first; n != nullptr; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (!out.empty()) out += ' ';
      out += reinterpret_cast<const char*>(n->name);
      if (xmlHasProp(n, reinterpret_cast<const xmlChar*>("pid")) != nullptr) out += "{" + Dump(n->children) + "}";
    }
    return out;
  }
};

// Writes in, reads it into out and checks that out writes the same data.
template <class T>
void ExpectSameAfterRoundTrip(SShellFixture& f, EArchiveForm form, const T& in, T& out) {
  const std::string first = f.Write(form, [&](SShellArchive& ar) { in.WriteKeyed(ar); });
  f.Read(form, first, [&](SShellArchive& ar) { out.ReadKeyed(ar); });
  const std::string second = f.Write(form, [&](SShellArchive& ar) { out.WriteKeyed(ar); });
  EXPECT_EQ(first, second) << FormName(form);
}
