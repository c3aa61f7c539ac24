#include "core/system/MeasureSystem.h"

#include "core/memory/MemoryTag.h"
#include "platform/win32/Win32Time.h"

CMeasureSystem* g_pMeasureSystem = nullptr;

namespace {

// One entry of the name map: the caller's text (by address) and its measure.
struct SMeasureName : CXxxLinkItem {
  SMeasureName(const char* text, CMeasure* made) : name(text), measure(made) {}
  const char* name;
  CMeasure* measure;
};

CMemoryTag* MeasureTag() {
  return g_pfnGetMemoryTag != nullptr ? g_pfnGetMemoryTag("MeasureSystem", nullptr, false) : nullptr;
}

}  // namespace

CMeasureSystem::CMeasureSystem() {
  ticksPerSecond = MeasureClockFrequency();
  g_qwMeasureTicksPerSecond = ticksPerSecond;
  g_pMeasureSystem = this;
  resetTime = lastTick = GetTickCount();
  CMemoryTag* tag = MeasureTag();
  root = new ("", __LINE__, nullptr, tag) CMeasure("Root", nullptr, 0);
  tree.SetRoot(root);
  mainLoop = new ("", __LINE__, nullptr, tag) CMeasure("MainLoop", nullptr, MEASURE_SORT_BY_TIME);
  measureDisplay = new ("", __LINE__, nullptr, tag) CMeasure("MeasureDisplay", mainLoop, 0);
  measureLoopProc = new ("", __LINE__, nullptr, tag) CMeasure("MeasureLoopProc", mainLoop, 0);
  g_bMeasurePaused = 0;
}

CMeasureSystem::~CMeasureSystem() {
  delete measureLoopProc;
  delete measureDisplay;
  delete mainLoop;
  // Measures made by name belong to the system; those of other modules only
  // lose their place in the tree.
  while (CXxxLinkItem* item = nameMap.GetHead()) delete static_cast<SMeasureName*>(item)->measure;
  nameMap.DeleteAll();
  root->UnlinkChildren();
  tree.SetRoot(nullptr);
  CMeasure* oldRoot = root;
  root = nullptr;
  delete oldRoot;
  if (g_pMeasureSystem == this) g_pMeasureSystem = nullptr;
}

void CMeasureSystem::ResetTree(CXxxTreeNode* node) {
  static_cast<CMeasure*>(node)->Reset();
  for (CXxxLinkItem* item = node->GetChildren().GetHead(); item != nullptr; item = item->next) {
    ResetTree(static_cast<CXxxTreeNode*>(item));
  }
}

void CMeasureSystem::Reset() {
  resetTime = GetTickCount();
  if (root != nullptr) ResetTree(root);
}

void CMeasureSystem::Tick() {
  if (g_bMeasurePaused != 0) return;
  if (measureLoopProc != nullptr) measureLoopProc->Start();
  const DWORD now = GetTickCount();
  const int index = static_cast<int>((now / MEASURE_BUCKET_MS) % MEASURE_BUCKETS);
  if (now - lastTick >= MEASURE_BUCKET_MS * MEASURE_BUCKETS) {
    // Every bucket is older than the ring reaches, the current one included.
    for (int i = 0; root != nullptr && i < MEASURE_BUCKETS; ++i) ClearBucketInTree(root, i);
    currentBucket = index;
  } else if (index != currentBucket) {
    ClearBuckets(index);
    currentBucket = index;
  }
  lastTick = now;
  if (measureLoopProc != nullptr) measureLoopProc->Stop(1);
}

void CMeasureSystem::ClearBucketInTree(CXxxTreeNode* node, int index) {
  static_cast<CMeasure*>(node)->ClearBucket(index);
  for (CXxxLinkItem* item = node->GetChildren().GetHead(); item != nullptr; item = item->next) {
    ClearBucketInTree(static_cast<CXxxTreeNode*>(item), index);
  }
}

void CMeasureSystem::ClearBuckets(int index) {
  if (root == nullptr || index < 0 || index >= MEASURE_BUCKETS) return;
  int i = currentBucket;
  do {
    i = (i + 1) % MEASURE_BUCKETS;
    ClearBucketInTree(root, i);
  } while (i != index);
}

CMeasure* CMeasureSystem::GetMeasure(const char* name) {
  for (CXxxLinkItem* item = nameMap.GetHead(); item != nullptr; item = item->next) {
    auto* entry = static_cast<SMeasureName*>(item);
    if (entry->name == name) return entry->measure;
  }
  CMemoryTag* tag = MeasureTag();
  auto* measure = new ("", __LINE__, nullptr, tag) CMeasure(name, nullptr, 0);
  try {
    nameMap.AddTail(new ("", __LINE__, nullptr, tag) SMeasureName(name, measure));
  } catch (...) {
    delete measure;
    throw;
  }
  return measure;
}

void CMeasureSystem::RemoveMeasure(CMeasure* measure) {
  tree.RemoveNode(measure);
}

void CMeasureSystem::Resume() { g_bMeasurePaused = 0; }

void CMeasureSystem::Pause() { g_bMeasurePaused = 1; }

void CMeasureSystem::AddMeasure(CMeasure* measure, CMeasure* parent) {
  if (parent != nullptr) parent->AddChild(measure);
  else if (root != nullptr) root->AddChild(measure);
}

void CMeasureSystem::ForgetMeasure(CMeasure* measure) {
  ForgetPanelMeasure(measure);
  for (CXxxLinkItem* item = nameMap.GetHead(); item != nullptr; item = item->next) {
    if (static_cast<SMeasureName*>(item)->measure != measure) continue;
    nameMap.Delete(item);
    break;
  }
  if (measure == root) root = nullptr;
  if (measure == mainLoop) mainLoop = nullptr;
  if (measure == measureDisplay) measureDisplay = nullptr;
  if (measure == measureLoopProc) measureLoopProc = nullptr;
}

int CreateMeasureSystem() {
  if (g_pMeasureSystem != nullptr) return 1;
  try {
    CMemoryTag* tag = MeasureTag();
    new ("", __LINE__, nullptr, tag) CMeasureSystem();
  } catch (...) {
    g_pMeasureSystem = nullptr;
    return 1;
  }
  return 0;
}

int DeleteMeasureSystem() {
  CMeasureSystem* system = g_pMeasureSystem;
  delete system;
  g_pMeasureSystem = nullptr;
  return 0;
}
