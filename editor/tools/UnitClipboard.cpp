/*
 * Carries units through the clipboard: copying packs each entity into a fixed-size record plus a
 * run of property bytes, and pasting checks and unpacks them, lets the group follow the cursor and
 * creates the entities on the drop. PasteFromClipboard fills pasteRecords_, pasteProperties_ and
 * the anchor, on which CheckPaste, TransformPaste and PlacePaste then work. Moving the cursor
 * leaves the records alone: the shift is the cursor's square minus the anchor. Preview and drop
 * both ask ClipRecordsFit, so they apply the same test.
 */
#include "editor/tools/UnitClipboard.h"

#include <cmath>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorStatusText.h"
#include "editor/shell/EditorClipboard.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/UndoRecording.h"
#include "editor/tools/UnitDeleting.h"
#include "editor/tools/UnitPlacing.h"
#include "editor/tools/UnitTool.h"
#include "files/MemoryStream.h"
#include "gamedata/entities/EntityType.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Windows.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

namespace {

// Shifting fixes the byte order whatever the host's is: 0x01020304 is written as 04 03 02 01.
void ClipPutU32(BYTE* out, DWORD v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(v >> (8 * i));
}
void ClipPutF32(BYTE* out, float v) {
  DWORD bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  ClipPutU32(out, bits);
}
DWORD ClipGetU32(const BYTE* in) {
  // Each byte is widened before the shift, so a top byte of 0x80 or more does not shift into the
  // sign of an int.
  return static_cast<DWORD>(in[0]) | static_cast<DWORD>(in[1]) << 8 | static_cast<DWORD>(in[2]) << 16 |
         static_cast<DWORD>(in[3]) << 24;
}
float ClipGetF32(const BYTE* in) {
  const DWORD bits = ClipGetU32(in);
  float v = 0.0f;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// NaN and infinities fail, and the limit holds for both signs, which keeps the anchor's conversion
// to LONG in range.
bool ClipValueFits(float v) { return std::isfinite(v) && std::fabs(v) <= kUnitClipCoordinateLimit; }

// The footprint centre offset of the record's type (the group's anchor and
// its turns work on centres).
void ClipCentreOffset(const SUnitClipRecord& record, float* dx, float* dy) {
  const SEntityType* type = GetEditorPlayerEntityType(record.owner, record.typeIndex);
  *dx = *dy = 0.0f;
  // A type without a shell has offset 0, so its position is taken as its centre.
  if (type != nullptr && type->OnWorldShell != nullptr) {
    *dx = type->OnWorldShell->fpCenterOffsetX;
    *dy = type->OnWorldShell->fpCenterOffsetZ;
  }
}

SHORT ClipCellCoordinate(float v) {
  // The small bias lifts values just under a half to the next cell: 12.4997 gives 13 instead of
  // 12. The clamp then keeps the cast to SHORT from wrapping.
  const long rounded = std::lround(v + 0.00048876f);
  return static_cast<SHORT>(rounded < -32768 ? -32768 : rounded > 32767 ? 32767 : rounded);
}
CellPos ClipRoundedCell(float x, float y) { return {ClipCellCoordinate(x), ClipCellCoordinate(y)}; }

// 3780 is ten full turns plus 180, so facings from -3780 upwards land between -180 and 180, the
// latter excluded: 270 gives 4050, remainder 90, result -90.
float ClipNormalFacing(float facing) { return std::fmod(facing + 3780.0f, 360.0f) - 180.0f; }

}  // namespace

void PackUnitClipRecord(const SUnitClipRecord& record, BYTE* out) {
  // The unused bytes go out as zero instead of whatever the buffer held; out must have room for
  // the whole record.
  std::memset(out, 0, kUnitClipRecordSize);
  out[0] = static_cast<BYTE>(record.typeIndex);
  out[1] = static_cast<BYTE>(record.typeIndex >> 8);
  ClipPutU32(out + 4, record.typeUniqueId);
  ClipPutF32(out + 8, record.position.x);
  ClipPutF32(out + 12, record.position.y);
  ClipPutF32(out + 16, record.position.z);
  out[20] = record.owner;
  ClipPutU32(out + 24, static_cast<DWORD>(record.variant));
  ClipPutF32(out + 28, record.facing);
  ClipPutU32(out + 32, record.offset);
  ClipPutU32(out + 36, record.length);
}

// Checks nothing: the caller makes sure that a whole record is readable and judges the values.
SUnitClipRecord UnpackUnitClipRecord(const BYTE* in) {
  SUnitClipRecord record;
  record.typeIndex = static_cast<WORD>(in[0] | in[1] << 8);
  record.typeUniqueId = ClipGetU32(in + 4);
  record.position = {ClipGetF32(in + 8), ClipGetF32(in + 12), ClipGetF32(in + 16)};
  record.owner = in[20];
  record.variant = static_cast<std::int32_t>(ClipGetU32(in + 24));
  record.facing = ClipGetF32(in + 28);
  record.offset = ClipGetU32(in + 32);
  record.length = ClipGetU32(in + 36);
  return record;
}

void WriteUnitClipboardRecord(SUnitClipRecord* record, const SEntity* entity, std::vector<BYTE>* properties) {
  *record = SUnitClipRecord();
  record->typeIndex = entity->wTypeIndex;
  record->typeUniqueId = entity->pType != nullptr ? entity->pType->etiIndex.dwUniqueId : 0;
  record->position = entity->fpPos;
  record->owner = entity->Owner;
  record->variant = g_pEditorWorld != nullptr ? g_pEditorWorld->GetEntityVariant(entity) : 0;
  record->facing = entity->Dir;
  // Taken before the append, so it marks where this entity's block starts: blocks of 100 and 60
  // bytes get offsets 0 and 100.
  record->offset = static_cast<DWORD>(properties->size());
  CMemoryStream* stream = SaveEntityProperties(entity, true);
  const BYTE* bytes = stream->GetBuffer();
  properties->insert(properties->end(), bytes, bytes + stream->GetSize());
  record->length = static_cast<DWORD>(stream->GetSize());
  delete stream;
}

DWORD ReadUnitClipboardBlock(const BYTE* data, std::size_t size, std::uint32_t count,
                             std::vector<SUnitClipRecord>* kept, std::vector<BYTE>* properties) {
  kept->clear();
  properties->clear();
  if (data == nullptr && size != 0) return XXX_E_BADFORMAT;
  // Dividing avoids an overflowing product and bounds the reserve below: 100 bytes allow 2 records
  // with 20 property bytes left, and a count of 3 is refused.
  if (count > size / kUnitClipRecordSize) return XXX_E_BADFORMAT;
  const std::size_t recordBytes = static_cast<std::size_t>(count) * kUnitClipRecordSize;
  const std::size_t propertyBytes = size - recordBytes;
  std::vector<SUnitClipRecord> records;
  records.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    SUnitClipRecord record = UnpackUnitClipRecord(data + i * kUnitClipRecordSize);
    // Compared by subtraction, because offset + length could wrap in 32 bits: 10 + 0xFFFFFFFF
    // would come out as 9.
    if (record.offset > propertyBytes || record.length > propertyBytes - record.offset) return XXX_E_BADFORMAT;
    if (record.owner >= kEditorPlayerTableCount) return XXX_E_BADFORMAT;
    if (!ClipValueFits(record.position.x) || !ClipValueFits(record.position.y) || !ClipValueFits(record.position.z) ||
        !ClipValueFits(record.facing))
      return XXX_E_BADFORMAT;
    // The stored type index is not used; the unique id decides, since the index may differ in the
    // data loaded now.
    const WORD index = GetEntityTypeIndexByUniqueId(record.typeUniqueId);
    const SEntityType* global = GetEntityType(index);
    if (index == 0 || global == nullptr || global->etiIndex.dwUniqueId == 0 ||
        GetEditorPlayerEntityType(record.owner, index) == nullptr)
      continue;  // a type these data lack
    record.typeIndex = index;
    records.push_back(record);
  }
  // Filled only after the last record has passed, so a bad record late in the block leaves kept
  // empty.
  kept->swap(records);
  properties->assign(data + recordBytes, data + size);
  return XXX_OK;
}

bool CUnitTool::CopyToClipboard(CEditorView* view, bool cut) {
  const std::vector<SEntity*> group = MovableSelection();
  if (group.empty()) return false;
  std::vector<SUnitClipRecord> records(group.size());
  std::vector<BYTE> properties;
  for (std::size_t i = 0; i < group.size(); ++i) WriteUnitClipboardRecord(&records[i], group[i], &properties);
  const std::size_t recordBytes = records.size() * kUnitClipRecordSize;
  SEditorClipRecord* block =
      EditorClipboardBeginWrite(recordBytes + properties.size(), kEditorClipUnits, static_cast<std::uint32_t>(records.size()));
  if (block == nullptr) {
    // Nothing written: nothing is cut either.
    MessageBoxA(EditorMainWindow(), kClipboardWriteError, "Morventa Scenario Editor", MB_OK | MB_ICONERROR);
    return false;
  }
  BYTE* out = block->Data();
  for (std::size_t i = 0; i < records.size(); ++i) PackUnitClipRecord(records[i], out + i * kUnitClipRecordSize);
  if (!properties.empty()) std::memcpy(out + recordBytes, properties.data(), properties.size());
  EditorClipboardEnd();
  // The cut deletes only now that the clipboard holds the block.
  if (cut && view != nullptr) DeleteSelection(view);
  if (view != nullptr) view->Render(true);
  return true;
}

DWORD CUnitTool::PasteFromClipboard(CEditorView* view, bool centreCursor) {
  std::size_t size = 0;
  SEditorClipRecord* block = EditorClipboardBeginRead(&size);
  if (block == nullptr) return XXX_OK;
  if (block->kind != kEditorClipUnits) {
    EditorClipboardEnd();
    return XXX_OK;
  }
  const std::uint32_t count = block->value;
  // Copied out so that the clipboard can be closed at once; the checks work on the copy.
  const std::vector<BYTE> bytes(block->Data(), block->Data() + size);
  EditorClipboardEnd();
  // Paste mode ends before the read replaces pasteRecords_, so a refused block cannot leave it on
  // with nothing to place.
  pasting_ = false;
  const DWORD read = ReadUnitClipboardBlock(bytes.data(), bytes.size(), count, &pasteRecords_, &pasteProperties_);
  if (read != XXX_OK) {
    ShowRefusal(true, kCantPasteHere);
    return read;
  }
  if (pasteRecords_.empty()) return XXX_OK;
  ResetModes(view);
  double sumX = 0.0, sumY = 0.0;
  for (const SUnitClipRecord& record : pasteRecords_) {
    float dx = 0.0f, dy = 0.0f;
    ClipCentreOffset(record, &dx, &dy);
    sumX += record.position.x + dx;
    sumY += record.position.y + dy;
  }
  const double n = static_cast<double>(pasteRecords_.size());
  // The mean centre is cut to a whole square, so shifts are whole squares and fractions in the
  // positions survive: centres 10.5 and 13 give 11.75, anchor 11.
  anchorX_ = static_cast<LONG>(sumX / n);
  anchorY_ = static_cast<LONG>(sumY / n);
  pasting_ = true;
  if (view != nullptr) {
    if (centreCursor) {
      RECT client{};
      GetClientRect(view->GetWindow(), &client);
      POINT centre{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
      ClientToScreen(view->GetWindow(), &centre);
      SetCursorPos(centre.x, centre.y);
    }
    view->Render(true);
  }
  return XXX_OK;
}

bool CUnitTool::CheckPaste(CEditorView* view, int x, int y) {
  LONG column = 0, row = 0;
  DimensionGrid* grid = view != nullptr ? EditorMapGrid(view->GetMap(), false) : nullptr;
  std::vector<Vec3> places;
  bool fits = SquareAt(view, x, y, &column, &row);
  const float dx = static_cast<float>(column - anchorX_), dy = static_cast<float>(row - anchorY_);
  // Every record's preview is drawn; the drop's own check is asked too, so
  // that no place is shown free that the paste would refuse.
  if (fits && view->IsEditable())
    for (const SUnitClipRecord& record : pasteRecords_)
      if (!view->DrawEntityPlacement(record.position.x + dx, record.position.y + dy, record.typeIndex, record.owner,
                                     record.variant, record.facing))
        fits = false;
  // These places are not kept; PlacePaste works them out again for the square of the drop.
  fits = fits && ClipRecordsFit(grid, pasteRecords_, dx, dy, &places);
  ShowRefusal(!fits, kCantPasteHere);
  return fits;
}

// Nothing is placed between the tests, so each record is judged against the grid as it stands. On
// true, places matches records index by index; on false it holds only those before the first
// refusal.
bool ClipRecordsFit(DimensionGrid* grid, const std::vector<SUnitClipRecord>& records, float dx, float dy,
                    std::vector<Vec3>* places) {
  places->clear();
  places->reserve(records.size());
  for (const SUnitClipRecord& record : records) {
    Vec3 at{record.position.x + dx, record.position.y + dy, record.position.z};
    float height = 0.0f;
    // The test uses the rounded cell, while the exact position goes into places.
    if (grid == nullptr ||
        !CanPlaceEntityType(grid, record.typeIndex, ClipRoundedCell(at.x, at.y), record.owner, record.facing, &height))
      return false;
    at.z = height;
    places->push_back(at);
  }
  return true;
}

int PlaceClipRecords(DimensionGrid* grid, const std::vector<SUnitClipRecord>& records,
                     const std::vector<BYTE>& properties, const std::vector<Vec3>& places, SEntityChange* changes) {
  int made = 0;
  for (std::size_t i = 0; i < records.size() && i < places.size(); ++i) {
    const SUnitClipRecord& record = records[i];
    const Vec3& at = places[i];
    float height = at.z;
    // height goes in as the ground height found by ClipRecordsFit and is also passed by address,
    // so the move below uses the value left there.
    SEntity* entity = EditorCreateEntity(grid, record.typeIndex, at.x, at.y, height, true, record.facing,
                                         record.owner, record.variant, 0, &height);
    if (entity == nullptr) continue;
    if (record.offset <= properties.size() && record.length <= properties.size() - record.offset) {
      CMemoryStream slice;
      slice.OpenRead(properties.data() + record.offset, static_cast<int>(record.length));
      const BYTE owner = entity->Owner;
      LoadEntityProperties(entity, &slice);
      entity->Owner = owner;  // the record's owner (or the neutral one the world chose)
    }
    // Facing and position are set after the properties are loaded, so values from the property
    // block cannot replace those of the paste.
    g_pEditorWorld->SetEntityFacing(entity, ClipNormalFacing(record.facing));
    EditorMoveEntity(entity, at.x, at.y, height);
    EditorFinishEntity(entity);
    // Indexed by made, not by i, so a record that could not be created leaves no gap; changes
    // needs room for as many entries as there are records.
    if (changes != nullptr) changes[made].SetCreated(entity);
    ++made;
  }
  return made;
}

int CUnitTool::PlacePaste(CEditorView* view, int x, int y) {
  // Cleared first, so each way out ends paste mode, a refused drop included.
  pasting_ = false;
  ShowRefusal(false, nullptr);
  LONG column = 0, row = 0;
  if (view == nullptr || !SquareAt(view, x, y, &column, &row)) return 0;
  DimensionGrid* grid = EditorMapGrid(view->GetMap(), true);
  if (grid == nullptr || pasteRecords_.empty()) return 0;
  std::vector<Vec3> places;
  // Tested before the undo action begins: one record that does not fit stops the whole paste.
  if (!ClipRecordsFit(grid, pasteRecords_, static_cast<float>(column - anchorX_), static_cast<float>(row - anchorY_),
                      &places))
    return 0;
  UndoRecording recording;
  if (!recording.Begin(view->GetDocument(), this, kUnitPlacingActionName)) return 0;
  const std::int32_t count = static_cast<std::int32_t>(pasteRecords_.size());
  void* data = recording.AddBlock(EntityChangeBlockSize(count));
  // data may be null with the recording still open, and the paste then goes on without an undo
  // block. A failed block stops it here, before any entity is made.
  if (!recording.CanChange()) return 0;
  const int made = PlaceClipRecords(grid, pasteRecords_, pasteProperties_, places, InitEntityChangeBlock(data, count));
  if (made == 0)
    recording.Cancel();
  else
    recording.End();
  view->Render(true);
  return made;
}

// Turns the centres about the map's origin, not about the group; the anchor is recomputed from the
// new centres, so the group still follows the cursor. kPasteRotateLeft takes centre (12.5, 7.5) to
// (7.5, -12.5); with offsets of 0.5 the stored position becomes (7, -13). Coordinates may turn
// negative, as only their distance to the anchor counts.
void CUnitTool::TransformPaste(int how) {
  if (!pasting_ || pasteRecords_.empty()) return;
  double sumX = 0.0, sumY = 0.0;
  for (SUnitClipRecord& record : pasteRecords_) {
    float ox = 0.0f, oy = 0.0f;
    ClipCentreOffset(record, &ox, &oy);
    const float x = record.position.x + ox, y = record.position.y + oy;
    float nx = x, ny = y, facing = record.facing;
    switch (how) {
      case kPasteMirrorHorizontal: ny = -y; facing = 180.0f - facing; break;
      case kPasteMirrorVertical: nx = -x; facing = 360.0f - facing; break;
      case kPasteRotateLeft: nx = y; ny = -x; facing = facing + 90.0f; break;
      case kPasteRotateRight: nx = -y; ny = x; facing = facing - 90.0f; break;
      // how is the same for all records, so an unknown value returns at the first one, before
      // anything has changed.
      default: return;
    }
    const SEntityType* type = GetEditorPlayerEntityType(record.owner, record.typeIndex);
    // A type that is not turnable keeps its facing though its place changes; with rotateFacing
    // off, all types do.
    if (UnitToolOptions().rotateFacing && type != nullptr && (type->dwFlags & kTypeFlagTurnable) != 0)
      record.facing = facing;
    // The offset is taken off as it was added, because it comes from the type and does not turn
    // with the group.
    record.position.x = nx - ox;
    record.position.y = ny - oy;
    sumX += nx;
    sumY += ny;
  }
  const double n = static_cast<double>(pasteRecords_.size());
  anchorX_ = static_cast<LONG>(sumX / n);
  anchorY_ = static_cast<LONG>(sumY / n);
}
