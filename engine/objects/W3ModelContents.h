// What an object reads out of its model after a load: the named attachment
// points ("rflag", "pivot", "slot<n>" and "dslot<n>" nodes), the named tracks
// by name, and the deep copy and the release of a whole model.
#pragma once

#include "engine/objects/W3ModelData.h"
#include "platform/win32/Win32Types.h"

// Numbered attachment points: slot and dslot entries 0 to 15.
inline constexpr int W3_NAMED_SLOTS = 16;

// The node indices that the game looks up by name; -1 where the model has no
// such node.
struct SW3NamedNodeIndices {
  LONG aiSlot[W3_NAMED_SLOTS];
  LONG aiDslot[W3_NAMED_SLOTS];
  LONG iRflag;
  LONG iPivot;

  SW3NamedNodeIndices() { Reset(); }
  // Every entry -1.
  void Reset();
};

// Fills the indices from the model's named nodes, in node order, every name
// compared without regard to case: "rflag" is the rflag node; "pivot" with a
// track is the pivot; a name beginning with "slot" whose fifth character is
// one of the sixteen characters from '0' to '?' sets that slot entry, and
// the same with "dslot" and the sixth character for the dslot entries. A
// later node replaces an earlier one. Entries that no node names keep their
// value (the caller resets them first).
void W3ScanNamedNodes(const CW3ModelData& model, SW3NamedNodeIndices* pIndices);

// The first named track whose name equals pszName exactly (case matters);
// null when none does.
const CW3NamedTrack* W3FindNamedTrack(const CW3ModelData& model, const char* pszName);

// Replaces the target's lists by element-wise copies of the source's: texts
// shared by reference, nested lists and meshes copied deeply, materials with
// their fallback and flat-pass materials (each copied layer holds its own
// reference to its texture).
void W3CopyModel(const CW3ModelData& source, CW3ModelData* pTarget);

// Empties every list (element destructors run: texts released, materials
// give back their textures) and sets the flags and the value to 0.
void W3ClearModel(CW3ModelData* pModel);
