// The uses of shared 3-D objects that a visual entity or one of its
// attachments holds itself: objects it loaded by name when it was read from
// a saved game. The object manager counts every load as one use; the holder
// gives each back when it goes, and a copy of the holder takes uses of its
// own, so that no object outlives its last user and none goes before it.
#pragma once

#include <cstddef>
#include <vector>

class CW3Device;
class CW3Object;

class W3ObjectUses {
 public:
  W3ObjectUses() = default;
  W3ObjectUses(const W3ObjectUses&) = delete;
  W3ObjectUses& operator=(const W3ObjectUses&) = delete;
  ~W3ObjectUses() { ReleaseAll(); }

  // Takes over the use that a load gave the caller.
  void Adopt(CW3Object* object);
  // One more use of every object the other holder has (through the object
  // manager's table: the same object, counted once more). An object the
  // table no longer gives back is left out.
  void AddUsesOf(const W3ObjectUses& other);
  // Gives every use back to the object manager.
  void ReleaseAll();
  std::size_t GetCount() const { return m_Objects.size(); }
  bool Holds(const CW3Object* object) const;

 private:
  std::vector<CW3Object*> m_Objects;
};

// What the game hands the visual side for loading objects: the device
// whose object manager loads and counts them, and the game data's four
// fixed resource locations (codes 0 to 3 of a saved animation reference:
// the season, GUI, particle and language folders). A null device takes the
// source away again (nothing is loaded then). A test loader stays as it is.
void W3InstallObjectSource(CW3Device* device);
