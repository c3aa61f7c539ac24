// The element of an entity with OnShelter data (among them the map entity
// of every map level): the width and depth of its shelter map and, for the
// computer player of slot 12, a buffer of one word per cell that holds the
// land map of that level.
#pragma once

#include "ai/objects/AIE.h"
#include "platform/win32/Win32Types.h"

class CAIE_Shelter : public CAIE {
 public:
  CAIE_Shelter(SAIEntity* record, SEntity* entity);
  CAIE_Shelter(const CAIE_Shelter&) = delete;
  CAIE_Shelter& operator=(const CAIE_Shelter&) = delete;
  // Frees the buffer.
  ~CAIE_Shelter() override;

  static const char* AIClassName() { return "CAIE_Shelter"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIE_Shelter)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  LONG GetWidth() const { return m_lWidth; }
  LONG GetDepth() const { return m_lDepth; }
  // The land map (width x depth words); null but for the slot-12 player.
  DWORD* GetLandMap() const { return m_pLandMap; }

 private:
  LONG m_lWidth = 0;
  LONG m_lDepth = 0;
  DWORD* m_pLandMap = nullptr;
};

CAIE* AICreateShelterElement(CAIPlayer& player, SAIEntity& record, SEntity* entity);
