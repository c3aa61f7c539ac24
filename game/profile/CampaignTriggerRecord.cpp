// The scenario triggers' campaign record in the campaign progress of a
// profile.
#include "core/objects/XxxMemStream.h"
#include "game/profile/PlayerProfile.h"
#include "triggers/ScenarioTriggers.h"

namespace {

// Both targets are set or cleared together by SetCampaignTriggerTarget. They are borrowed, so the
// profile and the campaign must stay alive for as long as they are set.
CPlayerProfile* g_pTargetProfile = nullptr;
const CCampaignEntry* g_pTargetCampaign = nullptr;

// The record's bytes as they are: written whole, read whole.
class CRecordBytes : public ICampaignTriggerData {
 public:
  explicit CRecordBytes(std::vector<BYTE>& bytes) : m_Bytes(bytes) {}
  void Serialize(CXxxMemStream& stream) override {
    if (stream.IsSaving()) {
      if (!m_Bytes.empty()) stream.Write(m_Bytes.data(), static_cast<DWORD>(m_Bytes.size()));
      return;
    }
    const DWORD size = stream.GetRemaining();
    const BYTE* bytes = size > 0 ? stream.ReadPointer(size) : nullptr;
    // With nothing left in the stream this is an empty range from null to null, so the old bytes
    // are cleared rather than kept.
    m_Bytes.assign(bytes, bytes + size);
  }

 private:
  std::vector<BYTE>& m_Bytes;
};

void Store(const std::vector<BYTE>& record) {
  if (g_pTargetProfile == nullptr || g_pTargetCampaign == nullptr) return;
  // CRecordBytes holds a non-const reference because loading fills it, so the const record is
  // copied first.
  std::vector<BYTE> bytes = record;
  CRecordBytes data(bytes);
  g_pTargetProfile->StoreTriggerData(g_pTargetCampaign, &data);
}

bool Load(std::vector<BYTE>& record) {
  if (g_pTargetProfile == nullptr || g_pTargetCampaign == nullptr) return false;
  CRecordBytes data(record);
  return g_pTargetProfile->LoadTriggerData(g_pTargetCampaign, &data);
}

}  // namespace

// One null argument counts as two: targets and hooks are cleared together, so no hook stays
// installed without a target.
void SetCampaignTriggerTarget(CPlayerProfile* pProfile, const CCampaignEntry* pCampaign) {
  const bool on = pProfile != nullptr && pCampaign != nullptr;
  g_pTargetProfile = on ? pProfile : nullptr;
  g_pTargetCampaign = on ? pCampaign : nullptr;
  g_pfnTriggerCampaignStore = on ? &Store : nullptr;
  g_pfnTriggerCampaignLoad = on ? &Load : nullptr;
}
