// The "quickinfo" entry of a scenario package: the chunk stream the menus
// read for the scenario lists; a read that succeeds also chooses the name
// to show.
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "fuzz/FuzzSupport.h"
#include "world/map/MapChunkIo.h"
#include "world/scenario/QuickInfo.h"
#include "world/scenario/ScenarioChunkIo.h"

VORNA_FUZZ_TARGET(quick_info) {
  FuzzRunReader([&] {
    CScenarioQuickInfo info;
    info.Parse(data, static_cast<DWORD>(size));
    info.SelectLanguage(XXX_LANG_ENGLISH_US);
    return true;
  });
  return 0;
}

VORNA_FUZZ_SEEDS(quick_info) {
  // The form the package writer gives it, with an older name leaf (20) too.
  CMemoryStream stream;
  stream.OpenWrite(0x400, 0x400);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  GUID id = {};
  id.Data1 = 0xCAFE;
  WriteGuidLeaf(ar, 10, id);
  WriteTextLeaf(ar, 20, "Old name");
  MapChunkWriteValue(ar, 30, static_cast<DWORD>(4));
  MapChunkWriteValue(ar, 40, static_cast<BYTE>(1));
  for (DWORD language : {1031u, 1033u}) {
    ar.BeginBlock(50);
    MapChunkWriteValue(ar, 10, language);
    WriteTextLeaf(ar, 20, language == 1033u ? "Valley" : "Tal");
    ar.EndBlock();
  }
  MapChunkWriteValue(ar, 60, static_cast<BYTE>(2));
  ar.Close();
  ar.SetStream(nullptr);
  return {FuzzStreamBytes(stream)};
}
