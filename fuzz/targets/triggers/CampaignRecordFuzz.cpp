// The campaign record a profile hands to the scenario triggers: the campaign
// values and the data items behind them. Whatever the bytes, the reader
// keeps within them: no item holds more data than the record had. Each item
// read is then placed as an entity group in a small game: at most its count
// of units is made, and every unit made is whole (a refused record leaves
// none behind).
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzEntityGame.h"
#include "fuzz/FuzzSupport.h"
#include "triggers/TriggerEntityGroups.h"
#include "triggers/TriggerVariables.h"

namespace {

bool CampaignRecordFuzzRead(const std::uint8_t* data, std::size_t size) {
  auto table = std::make_unique<TriggerVariableTable>();
  TriggerCampaignDataChain chain;
  const DWORD result = ReadCampaignRecord(data, static_cast<DWORD>(size), *table, chain);
  std::size_t held = 0;
  for (const auto& item : chain) held += item->data.size() + static_cast<std::size_t>(item->strName.GetLength());
  if (held > size) std::abort();
  // What was read is written back within the bytes it came from.
  if (result == XXX_OK && size >= kCampaignValuesSize) {
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    WriteCampaignRecord(writer, *table, chain);
    if (static_cast<std::size_t>(array.count) > size + 4) std::abort();
  }
  if (!chain.empty()) {
    CEntityFuzzGame game;
    for (const auto& item : chain) {
      const int before = game.CountLiving();
      const LONG made = LoadEntityGroupRecords(*item, game.Place());
      // A stored count below 1 places nothing.
      if (made < 0 || made > std::max<LONG>(item->iCount, 0) || game.CountLiving() - before != made) std::abort();
    }
  }
  return result == XXX_OK;
}

}  // namespace

VORNA_FUZZ_TARGET(campaign_record) {
  FuzzRunReader([&] { return CampaignRecordFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(campaign_record) {
  FuzzSeeds seeds;
  auto table = std::make_unique<TriggerVariableTable>();
  table->afCampaignValues[0] = 1.5f;
  table->afCampaignValues[254] = -3.0f;
  TriggerCampaignDataChain chain;
  for (int items = 0; items <= 2; ++items) {
    if (items > 0) {
      auto item = std::make_unique<TriggerCampaignDataItem>();
      item->strName = items == 1 ? "GROUP" : "";
      item->iCount = items;
      item->data.assign(static_cast<std::size_t>(items * 5), static_cast<BYTE>(items));
      chain.push_back(std::move(item));
    }
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    WriteCampaignRecord(writer, *table, chain);
    FuzzBytes bytes(array.items, array.items + array.count);
    seeds.push_back(bytes);
    if (items == 0) seeds.push_back(FuzzBytes(bytes.begin(), bytes.begin() + kCampaignValuesSize));
  }
  // Groups of stored units: one, two, and two whose second is cut short.
  std::vector<BYTE> soldier;
  {
    CEntityFuzzGame source;
    soldier = source.SaveSoldier();
  }
  for (int form = 0; form < 3; ++form) {
    TriggerCampaignDataChain groups;
    auto item = std::make_unique<TriggerCampaignDataItem>();
    item->strName = "GUARDS";
    item->iCount = form == 0 ? 1 : 2;
    item->data = soldier;
    if (form > 0) item->data.insert(item->data.end(), soldier.begin(), soldier.end());
    if (form == 2) item->data.resize(item->data.size() - 6);
    groups.push_back(std::move(item));
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    WriteCampaignRecord(writer, *table, groups);
    seeds.push_back(FuzzBytes(array.items, array.items + array.count));
  }
  return seeds;
}
