// The entity pick tool (button 1618): the trigger text editor asks the user
// to point at an entity on the map. A click on one selects it alone and
// hands the text editor a reference "<unique>-<type name> at <x>,<y>"
// followed by "{ActiveItem}" (blanks of the type name become "_"); then the
// tool that was current before comes back. Nothing is recorded for undo.
//
// Also here: the click test the entity tools share (the first selectable
// entity of the view's map under a client point, through the camera's pick
// volume of a one-pixel rectangle).
#pragma once

#include <cstdint>
#include <string>

#include "editor/tools/EditAction.h"

struct SEntity;

inline constexpr int kEntityPickButton = 1618;
inline constexpr char kEntityPickSuffix[] = "{ActiveItem}";

// The text editor's side of a pick: the insertion of the picked text at its
// pending place and its pick dispatcher asked for the next pending pick.
class ITriggerTextPicks {
 public:
  virtual ~ITriggerTextPicks() = default;
  virtual void InsertPickedText(const char* text) = 0;
  virtual void ResumePicks() = 0;
};
// Where picks go (null: nowhere, the pick still ends).
void SetTriggerTextPicks(ITriggerTextPicks* picks);
ITriggerTextPicks* TriggerTextPicks();

// Kinds 1 to 4, type flag 0x4000 clear and drawn by the view's edit filter.
bool IsPickableEntity(const SEntity* entity);
// The first pickable entity of the view's map (in table order) that the
// camera sees inside the one-pixel rectangle at the client point; null when
// none.
SEntity* FindEntityAtPoint(CEditorView* view, int x, int y);
// Every entity of the view's map that the edit filter lets through is
// deselected.
void DeselectMapEntities(CEditorView* view);
// "%d-%s at %d,%d": unique number, type name with blanks as "_", cell x, y.
std::string EntityPickReference(const SEntity* entity);

class CEntityPickTool final : public CEditTool {
 public:
  CEntityPickTool() {
    commandId = kEntityPickButton;
    flags = kEditToolPalette;
  }
  bool IsAvailable(CEditorView* /*view*/) override { return false; }
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* /*view*/) override { return true; }
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;

  // The button that was current when the pick started.
  int PreviousTool() const { return previous_; }
  void SetPreviousTool(int button) { previous_ = button; }

 private:
  void FinishPick(CEditorView* view);
  int PreviousOrDefault() const;
  int previous_ = 0;
};
CEntityPickTool& EntityPickTool();

// Remembers the current tool and makes the pick tool current.
void StartEntityPick();
