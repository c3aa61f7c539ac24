// The "Game.orc" converter both ways: an input in either form (the binary
// form when it starts with the chunk archive's magic, else XML) is converted
// to the other form, and what comes out is converted back again.
#include <cstring>

#include "files/MemoryStream.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/tables/GameOrcConverter.h"

namespace {

bool Convert(const FuzzBytes& input, EGameOrcForm eInput, FuzzBytes* pOutput) {
  CMemoryStream in;
  in.OpenRead(input.data(), static_cast<int>(input.size()));
  CMemoryStream out;
  out.OpenWrite(0, 1 << 16);
  out.Open(STREAM_WRITE);
  const EGameOrcForm eOutput = eInput == EGameOrcForm::Xml ? EGameOrcForm::Binary : EGameOrcForm::Xml;
  if (GameOrcConvert(&in, eInput, &out, eOutput) != 0) return false;
  *pOutput = FuzzStreamBytes(out);
  return true;
}

bool RoundTrip(const std::uint8_t* data, std::size_t size) {
  const bool bBinary = size >= 4 && std::memcmp(data, "\xCF\x70\xFE\xED", 4) == 0;
  const EGameOrcForm eInput = bBinary ? EGameOrcForm::Binary : EGameOrcForm::Xml;
  const EGameOrcForm eOther = bBinary ? EGameOrcForm::Xml : EGameOrcForm::Binary;
  FuzzBytes converted;
  if (!Convert(FuzzBytes(data, data + size), eInput, &converted)) return false;
  FuzzBytes back;
  return Convert(converted, eOther, &back);
}

}  // namespace

VORNA_FUZZ_TARGET(game_orc_converter) {
  FuzzRunReader([&] { return RoundTrip(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(game_orc_converter) {
  FuzzSeeds seeds;
  for (bool bXml : {false, true}) {
    FuzzBytes image = FuzzMakeGameOrcImage(bXml);
    if (!image.empty()) seeds.push_back(std::move(image));
  }
  // What only the converter reads: a foreign block and value, a text of
  // bytes, a random entity type shell and the editor's list values.
  seeds.push_back(FuzzBytesOf(
      "<?xml version=\"1.0\"?>\n<root><Main pid=\"16777216\">"
      "<RawSection pid=\"8323072\"><Raw nid=\"1\" value=\"000a012a02\" length=\"5\"/></RawSection>"
      "<Raw nid=\"8323073\" value=\"\"/>"
      "<Races pid=\"1500\"><iNumRaces nid=\"1000\" value=\"1\"/><Race pid=\"2000\">"
      "<szName nid=\"1000\" value=\"41e901\" length=\"3\"/><fXpMultiplier1 nid=\"100\" value=\"0.100000009\"/>"
      "</Race></Races>"
      "<EntityTypes pid=\"17301504\"><iNumEntityTypes nid=\"1000\" value=\"1\"/><EntityType pid=\"5000\">"
      "<RandomEntityTypeShell pid=\"28000\"><wNumItems nid=\"1000\" value=\"1\"/><pItems pid=\"2000\">"
      "<fChance nid=\"1000\" value=\"0.5\"/><eti pid=\"2000\"><dwUniqueId nid=\"1000\" value=\"7\"/></eti>"
      "</pItems></RandomEntityTypeShell></EntityType>"
      "<EditorAfter pid=\"6000\"><iTopIndex nid=\"3000\" value=\"3\"/></EditorAfter></EntityTypes>"
      "</Main></root>\n"));
  return seeds;
}
