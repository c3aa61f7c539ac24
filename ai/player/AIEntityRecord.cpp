#include "ai/player/AIEntityRecord.h"

#include "ai/objects/AIE.h"
#include "ai/player/AIPlayer.h"

void SAIEntity::InitRecord() { *this = SAIEntity{}; }

void SAIEntity::ReleaseRecord() {
  if (pEntity == nullptr) return;
  if (bBound != 0 && pAIPlayer != nullptr) pAIPlayer->UnlinkBoundRecord(this);
  for (CAIE*& element : apElements) {
    CAIE* owned = element;
    element = nullptr;
    if (owned != nullptr) owned->Delete();
  }
  InitRecord();
}
