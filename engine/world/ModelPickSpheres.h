// The hit shape of a model for the map view's picking: a few spheres
// stacked on the model's upright axis that together hold every triangle of
// the model in its first pose. Centred on the axis, the spheres stay where
// they are when the model is turned about it, so an entity's spheres are
// placed by its position and scale alone.
#pragma once

#include <functional>

#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"

class CW3ModelData;
class CW3Object;
struct SEntity;
struct SEntityType;

// The most spheres one model is given.
inline constexpr int kW3MaxPickSpheres = 4;

// One sphere in model space (y up).
struct SW3PickSphere {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float r = 0.0f;
};

struct SW3PickSphereSet {
  int count = 0;
  SW3PickSphere spheres[kW3MaxPickSpheres];
};

// The matrix that places a mesh hung on a node (the node's matrix in the
// first frame of the first animation); null leaves the mesh as it is.
using W3PickNodeMatrix = std::function<const D3DXMATRIX*(LONG track)>;

// The spheres of a model: its height is cut into slabs, as many as the
// height holds the model's widest reach from the axis (1 to 4), and each
// slab gets the sphere round the cylinder on the axis that holds the parts
// of the triangles inside it. A mesh without triangles is taken by its
// points; points that are not finite are left out. No spheres when nothing
// is left.
void W3ComputePickSpheres(const CW3ModelData& model, const W3PickNodeMatrix& nodeMatrix, SW3PickSphereSet* out);

// The spheres of a loaded object, worked out on the first ask and kept
// while the object holds the same model; null when the object is null, not
// loaded or has no spheres. The object is never loaded here.
const SW3PickSphereSet* W3ModelPickSpheres(CW3Object* object);

// The model an entity's visual shows now: null when the entity is a map
// level, has no visual or draw record, or its model is not loaded.
CW3Object* W3EntityShownModel(const SEntity* entity);

// One sphere of an entity's hit shape in world space.
struct SW3EntitySphere {
  D3DXVECTOR3 centre{0, 0, 0};
  float radius = 0.0f;
};

// The radius of a type's fallback sphere: 0.75 times its larger footprint
// size; for a type whose footprint has no size (a unit), the radius of its
// selection circle; 0.75 without a type.
float W3PickFallbackRadius(const SEntityType* type);

// The spheres an entity of a type is picked by (and the bounding volumes
// show), into out (room for kW3MaxPickSpheres); their count. They are the
// bounding spheres of the model the entity's visual shows, scaled by the
// type's model scale and placed at the entity's centre moved by the type's
// model offset; an entity whose model is not loaded or gives no spheres has
// the type's fallback sphere (W3PickFallbackRadius, centred that far above
// the same point).
int W3EntityPickSpheres(const SEntity* entity, const SEntityType* type, SW3EntitySphere* out);

// What a ray says of an entity's shown model: the model has no collision
// triangles to meet (the spheres alone decide), or the ray misses them, or
// it meets one in front of its origin.
enum class EW3ModelRay { NoTriangles, Missed, Met };

// The ray (origin and direction in world space) against the collision
// triangles of the model the entity's visual shows, placed by the world
// matrix it is drawn with.
EW3ModelRay W3EntityModelRay(const SEntity* entity, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction);
