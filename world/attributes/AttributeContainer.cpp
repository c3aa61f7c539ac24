/*
 * Keeps a global pointer to the current container, which construction, serializing, thinking and
 * the check value each set to their own container before doing any further work.
 */
#include "world/attributes/AttributeContainer.h"

AttributeContainer* g_pCurrentAttributeContainer = nullptr;
DWORD g_dwAttributeSerial = 0;

AttributeContainer::AttributeContainer(GameServer* server) : GameServerComponent("AttributeContainer", server) {
  g_pCurrentAttributeContainer = this;
}

// The test matters when two containers exist: destroying the older one leaves the newer one
// current, while destroying the current one leaves null, not the other container.
AttributeContainer::~AttributeContainer() {
  if (g_pCurrentAttributeContainer == this) g_pCurrentAttributeContainer = nullptr;
}

template <typename F>
void AttributeContainer::ForEachController(F&& f) {
  CThinker* order[64];
  int count = 0;
  for (CThinker* thinker = firstThinker; thinker != nullptr && count < 64; thinker = thinker->GetNextInControl())
    order[count++] = thinker;
  // Walking the array backwards turns the newest-first list C, B, A into calls for A, B, C.
  for (int i = count - 1; i >= 0; --i) f(static_cast<ThinkerControl*>(order[i]));
}

void AttributeContainer::Serialize(CXxxMemStream& stream) {
  MakeCurrent();
  ForEachController([&](ThinkerControl* controller) { controller->Serialize(stream); });
}

void AttributeContainer::Think() {
  MakeCurrent();
  // Rewinds the chain's own cursor, which Next then advances until it returns null.
  ActiveChain.StartIteration();
  while (CXxxLinkItem* item = ActiveChain.Next()) static_cast<ThinkerControl*>(item)->Run();
}

void AttributeContainer::MakeCurrent() {
  if (g_pCurrentAttributeContainer == this) return;
  g_pCurrentAttributeContainer = this;
}

void AttributeContainer::ContainerHook() {}

void AttributeContainer::CrashDump(CXxxString& text) { GameServerComponent::CrashDump(text); }

ULONGLONG AttributeContainer::ComputeCheckValue() {
  MakeCurrent();
  // No controller yet: the Move controller's units and the attribute-target
  // id join the sum when their controllers exist.
  return GetCheckValue();
}
