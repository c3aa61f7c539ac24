/*
 * Reads and writes a model and its animations as a tree of chunks, each either a leaf with data or
 * a block with further chunks. The reader walks the tree with one cursor: Next checks each size
 * against the enclosing block, and the Read methods dispatch on the identifier and on whether the
 * chunk is a block. The writer mirrors that layout, and its order matters wherever a count sizes a
 * later array or chunks are taken by position. After reading, the indices are checked across
 * meshes, materials and animations, because they can be judged only when everything is loaded.
 */
#include "engine/objects/W3GobjFile.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/containers/XxxString.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3ModelData.h"
#include "files/AtomicFile.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"

namespace {

constexpr char kMagic[4] = {'G', 'O', 'B', 'J'};

// The smallest chunks a count can stand for: a block item (header byte,
// identifier, 4-byte size, end byte) and a leaf (header byte, identifier,
// size).
constexpr std::uint64_t kMinBlockBytes = 7;
constexpr std::uint64_t kMinLeafBytes = 3;
// Fallback materials nest at most this deep.
constexpr int kMaxMaterialDepth = 8;

// Leaves the read by exception from any nesting depth, so the Read methods need no result codes of
// their own.
[[noreturn]] void Refuse() { throw CVrnException(XXX_E_BADFORMAT); }

// Gives the list exactly count entries: a list of that size is kept,
// otherwise a new one of default entries replaces it.
template <typename T>
void Resize(std::vector<T>& list, std::size_t count) {
  if (list.size() == count) return;
  // The swap frees the old storage before the new list is allocated, so the two never exist at
  // once. A list that already has the right size also keeps its values, which a short data leaf
  // then overwrites only in part.
  std::vector<T>().swap(list);
  list.resize(count);
}

// Reads the chunks in one forward pass. An identifier has a meaning only inside its enclosing
// block: 0x1010 is the model body at the top, the mesh list inside the body, and both the count
// leaf and the item block inside a list. Each loop over Next ends when its own block ends, so a
// method called for a block must consume it up to and including the end byte.
class CGobjReader {
 public:
  explicit CGobjReader(CMemoryStream* pStream) : m_pStream(pStream), m_Archive(pStream) {}
  CChunkArchive& Archive() { return m_Archive; }

  void ReadTop(CW3ModelData* pModel, CW3AnimSet* pAnimSet, DWORD* pdwResult) {
    for (DWORD id; (id = Next()) != 0;) {
      // The version leaf takes effect where it stands, so chunks before it have already been read.
      // The writer puts it first.
      if (id == 0x0010 && !m_bBlock) {
        DWORD version = 0;
        Field(&version);
        if (version > W3_GOBJ_VERSION) {
          *pdwResult = XXX_E_VERSIONTOONEW;
          // Stops without reading the rest. The caller sees the code in *pdwResult and skips the
          // index check.
          return;
        }
      } else if (id == 0x1010 && m_bBlock) {
        ReadBody(*pModel);
      } else if (id == 0x1A20 && m_bBlock) {
        // The animation list has the same count-then-items layout as the lists in the body, only
        // with its own item identifier.
        ReadList(pAnimSet->m_Animations, 0x1A25, kMinBlockBytes, [&](SW3Animation& a) { ReadAnimation(a); });
      } else {
        Skip();
      }
    }
  }

 private:
  // The next chunk's identifier (0 at the end of the block); notes whether
  // it is a block. Every size is checked against the end of the block it
  // lies in (or of the data): a leaf must end inside it, a block must hold
  // at least its end byte, and the end byte of a block must be its last
  // byte. A block whose size was never written (0xFFFFFFFF) is refused
  // like any other size that does not fit.
  DWORD Next() {
    // The header is consumed here, so the stream then stands at the first byte of the chunk's
    // content, and sizes are measured from there.
    const DWORD id = m_Archive.ReadChunkHeader(nullptr);
    const std::uint64_t after = static_cast<std::uint64_t>(m_pStream->Tell());
    const std::uint64_t bound = Bound();
    m_bBlock = false;
    // This test also keeps bound - after below from wrapping round, since both are unsigned.
    if (after > bound) Refuse();
    if (id == 0) {
      if (!m_Ends.empty()) {
        // A block's end is the offset behind its end byte. If the content starts at offset 20 with
        // size 10, the end is 30, the end byte lies at 29, and after must be exactly 30 here.
        if (after != m_Ends.back()) Refuse();
        m_Ends.pop_back();
      }
      // At the top level there is no entry to pop, and 0 simply ends ReadTop.
      return 0;
    }
    // The archive gives a block never closed the size 0.
    const DWORD size = m_Archive.GetPendingSize();
    if (m_Archive.PendingIsBlock()) {
      if (size == 0 || size > bound - after) Refuse();
      m_bBlock = true;
      // The block is now open: from here on Bound and Left refer to it, until the Next that meets
      // its end byte pops the entry.
      m_Ends.push_back(after + size);
    } else if (size > bound - after) {
      Refuse();
    }
    return id;
  }
  // Passes over the chunk Next has just met; a block is walked chunk by
  // chunk (without recursion), so that the sizes inside it are checked too.
  void Skip() {
    if (!m_bBlock) {
      m_Archive.SkipChunk();
      return;
    }
    // Next has already pushed the block to be skipped, so depth counts it too. Inner blocks raise
    // the size above depth and their ends lower it again; the loop stops when the end of the
    // skipped block brings it to depth - 1.
    const std::size_t depth = m_Ends.size();
    while (m_Ends.size() >= depth) {
      // An inner block needs no action of its own, because the next turn simply reads its first
      // chunk. Only leaves have data to jump over.
      if (Next() != 0 && !m_bBlock) m_Archive.SkipChunk();
    }
    m_bBlock = false;
  }
  // The end of the block being read, or of the data.
  std::uint64_t Bound() {
    return m_Ends.empty() ? static_cast<std::uint64_t>(m_pStream->GetSize()) : m_Ends.back();
  }
  // The next chunk, which must be there (a chunk read by position).
  void Expect() {
    // The identifier is not compared, so chunks read this way are recognised by their order alone.
    if (Next() == 0) Refuse();
  }
  // Passes over everything up to the end of the block.
  void SkipRest() {
    while (Next() != 0) Skip();
  }
  // The bytes left in the block being read.
  std::uint64_t Left() { return Bound() - static_cast<std::uint64_t>(m_pStream->Tell()); }

  // Copies the leaf's bytes into a field or array of capacity bytes; the
  // rest keeps its value. A block, or a leaf larger than its field, is a
  // damaged file (Next has checked that the leaf ends inside its block).
  void ReadInto(void* pTarget, std::size_t capacity) {
    const DWORD size = m_Archive.GetPendingSize();
    // The capacity is the only limit on the copy, so a list must be resized before its data leaf
    // is read. With the list still empty the capacity is 0, and any data leaf that is not empty is
    // refused.
    if (m_bBlock || size > capacity) Refuse();
    if (size > 0) m_Archive.ReadData(pTarget);
  }
  // Shorter leaves are accepted: a 1-byte leaf read into a 4-byte field changes only its first
  // byte.
  template <typename T>
  void Field(T* pField) {
    ReadInto(pField, sizeof(T));
  }
  template <typename T>
  void Array(std::vector<T>& list) {
    ReadInto(list.data(), list.size() * sizeof(T));
  }
  void Text(CXxxString& text) {
    if (m_bBlock) Refuse();
    m_Archive.ReadString(text);
  }
  // A count leaf: a count that the bytes left cannot hold at itemBytes
  // each is refused before anything is allocated for it.
  std::size_t Count(std::uint64_t itemBytes) {
    LONG count = 0;
    Field(&count);
    // A count of 1000 at 7 bytes each needs 7000 bytes left in the block. The product is taken in
    // 64 bits, so a large 32-bit count cannot wrap round to a small one. The sign is tested first,
    // because a negative count would become huge in the conversion.
    if (count < 0 || static_cast<std::uint64_t>(count) * itemBytes > Left()) Refuse();
    return static_cast<std::size_t>(count);
  }
  // A count leaf followed by the data leaf when the count is above 0.
  template <typename T>
  void CountedArray(std::vector<T>& list) {
    // The mirror of the writer's Counted: a count of 0 has no data leaf behind it, so a second
    // Expect would swallow the next list's count.
    Expect();
    Resize(list, Count(sizeof(T)));
    if (!list.empty()) {
      Expect();
      Array(list);
    }
  }
  // A count leaf and data leaf as the only content of a block.
  template <typename T>
  void CountedBlock(std::vector<T>& list) {
    CountedArray(list);
    // Consumes the end byte along with any extra chunks. Without it the caller's loop would take
    // the end of this block for its own.
    SkipRest();
  }

  // A list block: its count leaf first, then one item block per entry
  // (read by fnItem inside it); other chunks are passed over.
  template <typename T, typename F>
  void ReadList(std::vector<T>& list, DWORD itemId, std::uint64_t itemBytes, F&& fnItem) {
    // The count is taken by position because its identifier differs from list to list and can
    // equal that of the items.
    Expect();
    Resize(list, Count(itemBytes));
    std::size_t index = 0;
    for (DWORD id; (id = Next()) != 0;) {
      if (id == itemId && m_bBlock) {
        // More items than counted are refused, as there is no entry to hold them. Fewer are
        // accepted, and the entries left over stay as Resize left them.
        if (index >= list.size()) Refuse();
        fnItem(list[index++]);
      } else {
        Skip();
      }
    }
  }

  void ReadBody(CW3ModelData& model) {
    for (DWORD id; (id = Next()) != 0;) {
      // Leaves are settled here and leave by continue, so the second switch sees only blocks. A
      // known block identifier on a leaf is therefore skipped and not misread as a list.
      if (!m_bBlock) {
        switch (id) {
          case 0x10A0:
            // The leaf form carries one light set without a count, so the list is given its single
            // entry before Array takes its capacity from it. The counted form is block 0x10A8,
            // which is the one the writer uses.
            Resize(model.m_LightSets, 1);
            Array(model.m_LightSets);
            continue;
          case 0x10B0:
            Field(&model.m_dwFlags);
            continue;
          case 0x10C0:
            Field(&model.m_iValue);
            continue;
          default:
            Skip();
            continue;
        }
      }
      switch (id) {
        case 0x1010:
          ReadList(model.m_Meshes, 0x1010, kMinBlockBytes, [&](CW3Mesh& mesh) { ReadMesh(mesh); });
          break;
        case 0x1020:
          // Each set is an item block holding its own count and data, so two nested levels are
          // read: ReadList walks the sets and CountedBlock fills one.
          ReadList(model.m_CollisionSets, 0x1010, kMinBlockBytes, [&](auto& set) { CountedBlock(set); });
          break;
        case 0x1030:
          ReadList(model.m_OverlaySets, 0x1010, kMinBlockBytes, [&](auto& set) { CountedBlock(set); });
          break;
        case 0x1040:
          ReadList(model.m_Materials, 0x1010, kMinBlockBytes, [&](CW3Material& m) { ReadMaterial(m, 0); });
          break;
        case 0x1050:
          ReadList(model.m_Grids, 0x1010, kMinBlockBytes, [&](SW3ValueGrid& grid) { ReadGrid(grid); });
          break;
        case 0x1060:
          CountedBlock(model.m_Points);
          break;
        case 0x1070:
          ReadList(model.m_NamedTracks, 0x1010, kMinBlockBytes, [&](CW3NamedTrack& track) {
            for (DWORD item; (item = Next()) != 0;) {
              if (item == 0x8010) Text(track.strName);
              else if (item == 0x8020) Field(&track.iCameraTrack);
              else if (item == 0x8030) Field(&track.iValueTrack);
              else Skip();
            }
          });
          break;
        case 0x1080:
          ReadList(model.m_NamedNodes, 0x1010, kMinBlockBytes, [&](CW3NamedNode& node) {
            for (DWORD item; (item = Next()) != 0;) {
              if (item == 0x9010) Text(node.strName);
              else if (item == 0x9020) Field(&node.iTrack);
              else Skip();
            }
          });
          break;
        case 0x1090:
          CountedBlock(model.m_FourWords);
          break;
        case 0x10A8:
          CountedBlock(model.m_LightSets);
          break;
        case 0x10D0:
          ReadList(model.m_Records36, 0xF010, kMinBlockBytes, [&](SW3Record36& record) { ReadRecord36(record); });
          break;
        default:
          Skip();
          break;
      }
    }
  }

  void ReadGrid(SW3ValueGrid& grid) {
    for (DWORD id; (id = Next()) != 0;) {
      if (id == 0x7010) {
        Field(&grid.iWidth);
      } else if (id == 0x7020) {
        Field(&grid.iHeight);
      } else if (id == 0x7030) {
        // Width and height must come before the values, whose number is their product. They are
        // checked here because a negative side would convert to a huge unsigned one.
        if (grid.iWidth < 0 || grid.iHeight < 0) Refuse();
        const std::uint64_t cells = static_cast<std::uint64_t>(grid.iWidth) * static_cast<std::uint64_t>(grid.iHeight);
        // A grid of 3 by 4 has 12 cells and needs 48 bytes. With both sides at most 2^31 - 1,
        // cells times 4 stays just below 2^64, so the test cannot wrap.
        if (cells * 4 > Left()) Refuse();
        Resize(grid.Values, static_cast<std::size_t>(cells));
        Array(grid.Values);
      } else {
        Skip();
      }
    }
    // A grid holds exactly width times height values.
    if (grid.iWidth < 0 || grid.iHeight < 0 ||
        grid.Values.size() != static_cast<std::uint64_t>(grid.iWidth) * static_cast<std::uint64_t>(grid.iHeight)) {
      Refuse();
    }
  }

  void ReadRecord36(SW3Record36& record) {
    for (DWORD id; (id = Next()) != 0;) {
      if (id == 0xF010) Field(&record.dwFirst);
      else if (id == 0xF020) Field(&record.Position);
      else if (id >= 0xF030 && id <= 0xF070 && (id & 0xF) == 0) Field(&record.adw[(id - 0xF030) >> 4]);
      else Skip();
    }
  }

  // Most arrays come as two leaves, the first sizing the list and the second filling it, so the
  // count has to come first. Cell pairs and morph targets have no element count of their own and
  // take theirs from the positions and normals, which must therefore be known before them.
  void ReadMesh(CW3Mesh& mesh) {
    bool bDrawRangeCount = false;
    std::size_t drawRange = 0;
    for (DWORD id; (id = Next()) != 0;) {
      switch (id) {
        case 0x2010: Text(mesh.m_strName); break;
        case 0x2020: Field(&mesh.m_dwFlags); break;
        case 0x2030: Field(&mesh.m_iVisibilityTrack); break;
        case 0x2031: Field(&mesh.m_iTransformTrack); break;
        case 0x2032: Field(&mesh.m_iTintTrack); break;
        case 0x2033: Field(&mesh.m_iAlphaTrack); break;
        case 0x2040: Resize(mesh.m_Positions, Count(sizeof(SW3Float3))); break;
        case 0x2050: Array(mesh.m_Positions); break;
        case 0x2060: Resize(mesh.m_Normals, Count(sizeof(SW3Float3))); break;
        case 0x2070: Array(mesh.m_Normals); break;
        case 0x2080: Resize(mesh.m_TexCoords, Count(sizeof(SW3Float2))); break;
        case 0x2090: Array(mesh.m_TexCoords); break;
        case 0x20A0: Field(&mesh.m_iCellWidth); break;
        case 0x20B0: Field(&mesh.m_iCellHeight); break;
        case 0x20C0:
          // One pair per position, so the position count must already have been read.
          // MeshIndicesValid compares the two again, in case a later count leaf changed the
          // positions.
          Resize(mesh.m_CellPairs, mesh.m_Positions.size());
          Array(mesh.m_CellPairs);
          break;
        case 0x20D0: Field(&mesh.m_iMorphWeightTrack); break;
        case 0x20E0: ReadMorphTargets(mesh); break;
        case 0x2110: Resize(mesh.m_Corners, Count(sizeof(SW3Corner))); break;
        case 0x2120: Array(mesh.m_Corners); break;
        case 0x2130:
          Resize(mesh.m_SkinInfluences, Count(kMinLeafBytes));
          // The lists follow the count leaf directly in the mesh block, without blocks around
          // them, and are taken by position. An empty one still takes up its count leaf, hence the
          // minimum of kMinLeafBytes each.
          for (auto& list : mesh.m_SkinInfluences) CountedArray(list);
          break;
        case 0x2160: Resize(mesh.m_Triangles, Count(sizeof(SW3Triangle))); break;
        case 0x2170: Array(mesh.m_Triangles); break;
        case 0x2180: Resize(mesh.m_Bones, Count(sizeof(SW3Bone))); break;
        case 0x2190: Array(mesh.m_Bones); break;
        case 0x21A0:
          // One identifier serves two purposes: as a leaf it gives the number of draw ranges, as a
          // block it is the next range. A block before the count, or one more than counted, is
          // refused.
          if (!m_bBlock) {
            Resize(mesh.m_DrawRanges, Count(kMinBlockBytes));
            bDrawRangeCount = true;
            drawRange = 0;
          } else {
            if (!bDrawRangeCount || drawRange >= mesh.m_DrawRanges.size()) Refuse();
            ReadDrawRange(mesh.m_DrawRanges[drawRange++]);
          }
          break;
        case 0x2230: Field(&mesh.m_dwUnread); break;
        case 0x2240: Field(&mesh.m_iMeshLevel); break;
        case 0x2250: Field(&mesh.m_iLightSet); break;
        default: Skip(); break;
      }
    }
  }

  // Every target gets arrays of the mesh's position and normal counts,
  // whatever its leaves hold.
  void ReadMorphTargets(CW3Mesh& mesh) {
    const std::size_t positions = mesh.m_Positions.size();
    const std::size_t normals = mesh.m_Normals.size();
    // The least number of bytes one target takes up in the file: 3 with positions or normals
    // alone, 6 with both. Count uses it to refuse a number of targets that the rest of the block
    // cannot hold.
    std::uint64_t perTarget = 0;
    if (positions > 0) perTarget += kMinLeafBytes;
    if (normals > 0) perTarget += kMinLeafBytes;
    // Targets of a mesh without positions and normals would hold nothing.
    if (perTarget == 0) {
      // With an item size of 0, Count lets any number that is not negative pass, so a number other
      // than 0 is refused here.
      if (Count(0) != 0) Refuse();
      return;
    }
    Resize(mesh.m_MorphTargets, Count(perTarget));
    for (SW3MorphTarget& target : mesh.m_MorphTargets) {
      Resize(target.PositionOffsets, positions);
      Resize(target.NormalOffsets, normals);
      // Which leaves are expected depends on the mesh and not on the target. WriteMesh applies the
      // same conditions; if one side changed alone, the leaves would shift and offsets would land
      // in the wrong array.
      if (positions > 0) {
        Expect();
        Array(target.PositionOffsets);
      }
      if (normals > 0) {
        Expect();
        Array(target.NormalOffsets);
      }
    }
  }

  void ReadDrawRange(SW3DrawRange& range) {
    for (DWORD id; (id = Next()) != 0;) {
      switch (id) {
        case 0x21B0: Field(&range.iPrimitiveType); break;
        case 0x21C0: Field(&range.iStartIndex); break;
        case 0x21D0: Field(&range.iPrimitiveCount); break;
        case 0x21E0: Field(&range.iMaterial); break;
        case 0x21F0: Field(&range.iMinVertex); break;
        case 0x2200: Field(&range.iVertexCount); break;
        case 0x2210: Resize(range.Palette, Count(sizeof(LONG))); break;
        case 0x2220: Array(range.Palette); break;
        default: Skip(); break;
      }
    }
  }

  // Depth is the number of materials this one is nested in, 0 for an entry of the model's list.
  void ReadMaterial(CW3Material& material, int depth) {
    int layer = 0;
    for (DWORD id; (id = Next()) != 0;) {
      switch (id) {
        case 0x6010: Field(&material.m_dwFlags); break;
        case 0x6020:
          Field(&material.m_iLayerCount);
          // Checked at once, so that the stored count never exceeds the fixed layer array.
          if (material.m_iLayerCount < 0 || material.m_iLayerCount > W3_MAX_MATERIAL_LAYERS) Refuse();
          break;
        case 0x6030:
          if (!m_bBlock || layer >= W3_MAX_MATERIAL_LAYERS) Refuse();
          // Layer blocks fill the slots in file order, counted separately from the count leaf.
          ReadLayer(material.m_Layers[layer++]);
          break;
        case 0x6040: Field(&material.m_dwTextureFactorMode); break;
        case 0x6050: Field(&material.m_dwTextureFactor); break;
        case 0x60A0: Field(&material.m_dwSourceBlend); break;
        case 0x60B0: Field(&material.m_dwDestBlend); break;
        case 0x60C0: Field(&material.m_dwBlendOp); break;
        case 0x60D0: {
          DWORD depthWrite = 0;
          Field(&depthWrite);
          // The leaf only ever sets the bit, and a 0 leaves the flags alone. The flags leaf 0x6010
          // replaces the whole word, so it has to come before this one. The writer needs no such
          // leaf, because the bit is already in the flags it writes.
          if (depthWrite != 0) material.m_dwFlags |= W3_MATERIAL_DEPTH_WRITE;
          break;
        }
        case 0x60E0: Field(&material.m_bObjectShading); break;
        case 0x60F0:
          if (!m_bBlock) Refuse();
          for (DWORD inner; (inner = Next()) != 0;) {
            if (inner == 0x1010 && m_bBlock) {
              // The outer material has depth 0 and the deepest one accepted has depth 7, so a
              // chain holds at most eight materials. The limit also bounds the recursion, whose
              // depth the file would otherwise decide.
              if (depth + 1 >= kMaxMaterialDepth) Refuse();
              auto fallback = std::make_unique<CW3Material>();
              ReadMaterial(*fallback, depth + 1);
              material.m_pFallback = std::move(fallback);
            } else {
              Skip();
            }
          }
          break;
        default: Skip(); break;
      }
    }
  }

  // The identifiers overlap those of the material around it: 0x6010 is the flags leaf there and
  // the texture header block here.
  void ReadLayer(SW3MaterialLayer& layer) {
    for (DWORD id; (id = Next()) != 0;) {
      switch (id) {
        case 0x6010:
          // The texture header: five leaves taken by position.
          if (!m_bBlock) Refuse();
          Expect();
          Text(layer.strTexture);
          Expect();
          Field(&layer.dwFramesPerSecond);
          Expect();
          Field(&layer.bLoop);
          Expect();
          Field(&layer.bBackAndForth);
          Expect();
          Field(&layer.dwClock);
          // Takes the header's end byte. If it were left, the loop here would read it as the end
          // of the layer and drop every leaf that follows.
          SkipRest();
          break;
        case 0x6020: Field(&layer.dwMapping); break;
        case 0x6030: Field(&layer.dwAddress); break;
        case 0x6040: Field(&layer.afProjectionDirection); break;
        case 0x6050: Field(&layer.afProjectionCentre); break;
        case 0x6060: Field(&layer.fProjectionU); break;
        case 0x6070: Field(&layer.fProjectionV); break;
        case 0x6080: Field(&layer.bAnimated); break;
        case 0x6090: Field(&layer.aAnimated[W3_ANIM_U_OFFSET]); break;
        case 0x60A0: Field(&layer.aAnimated[W3_ANIM_V_OFFSET]); break;
        case 0x60B0: Field(&layer.aAnimated[W3_ANIM_U_SCALE]); break;
        case 0x60C0: Field(&layer.aAnimated[W3_ANIM_V_SCALE]); break;
        case 0x60C5: Field(&layer.aAnimated[W3_ANIM_ROTATION]); break;
        case 0x60D0: Field(&layer.dwColorOp); break;
        case 0x60E0: Field(&layer.dwColorArg1); break;
        case 0x60F0: Field(&layer.dwColorArg2); break;
        case 0x6100: Field(&layer.dwColorArg4); break;
        case 0x6110: Field(&layer.dwAlphaOp); break;
        case 0x6120: Field(&layer.dwAlphaArg1); break;
        case 0x6130: Field(&layer.dwAlphaArg2); break;
        case 0x6140: Field(&layer.dwAlphaArg4); break;
        default: Skip(); break;
      }
    }
  }

  // Leaves are handled first and the blocks by the switch, as in ReadBody. Identifier 0x1A20 is
  // the animation list at the top level but the morph weights in here.
  void ReadAnimation(SW3Animation& animation) {
    for (DWORD id; (id = Next()) != 0;) {
      if (!m_bBlock) {
        if (id == 0x1A50) Field(&animation.iFrameCount);
        else if (id == 0x1A60) Text(animation.strName);
        else Skip();
        continue;
      }
      switch (id) {
        case 0x1A10:
          ReadList(animation.NodeTracks, 0x1A10, kMinBlockBytes, [&](SW3NodeTrack& track) { ReadNodeTrack(track); });
          break;
        case 0x1A20:
          ReadList(animation.MorphWeights, 0x1A10, kMinBlockBytes, [&](std::vector<W3FloatTrack>& lists) {
            // Each item holds a count and then that many counted tracks in a row, all taken by
            // position. SkipRest then closes the item.
            Expect();
            Resize(lists, Count(kMinLeafBytes));
            for (W3FloatTrack& track : lists) CountedArray(track);
            SkipRest();
          });
          break;
        case 0x1A30:
          ReadList(animation.CameraTracks, 0x1A10, kMinBlockBytes, [&](auto& track) { CountedBlock(track); });
          break;
        case 0x1A90:
          ReadList(animation.ValueTracks, 0xF110, kMinBlockBytes, [&](std::vector<LONG>& track) {
            for (DWORD item; (item = Next()) != 0;) {
              // The inner block is optional: the writer leaves it out for an empty track, which
              // then stays as it was sized.
              if (item == 0x1000 && m_bBlock) CountedBlock(track);
              else Skip();
            }
          });
          break;
        case 0x1A40:
          ReadList(animation.VisibilityTracks, 0x1A10, kMinBlockBytes, [&](auto& track) { CountedBlock(track); });
          break;
        case 0x1A70:
          ReadList(animation.TintTracks, 0xE010, kMinBlockBytes, [&](auto& track) { CountedBlock(track); });
          break;
        case 0x1A80:
          ReadList(animation.AlphaTracks, 0xE010, kMinBlockBytes, [&](auto& track) { CountedBlock(track); });
          break;
        default:
          Skip();
          break;
      }
    }
  }

  void ReadNodeTrack(SW3NodeTrack& track) {
    for (DWORD id; (id = Next()) != 0;) {
      switch (id) {
        // The matrices and the keys are independent of each other, and the writer omits whichever
        // is empty.
        case 0xA010: Text(track.strName); break;
        case 0xA020: Field(&track.iParent); break;
        case 0xA030: Field(&track.dwValue); break;
        case 0xA040: Resize(track.Matrices, Count(sizeof(SW3Matrix16))); break;
        case 0xA050: Array(track.Matrices); break;
        case 0xA060: Resize(track.Keys, Count(sizeof(SW3NodeKey))); break;
        case 0xA070: Array(track.Keys); break;
        default: Skip(); break;
      }
    }
  }

  // The stream m_Archive reads from, kept for its position and size. Both must be the same stream,
  // or the bounds would mean nothing.
  CMemoryStream* m_pStream;
  CChunkArchive m_Archive;
  // Describes the chunk the last Next returned, so it must be tested before another Next
  // overwrites it.
  bool m_bBlock = false;
  std::vector<std::uint64_t> m_Ends;  // the ends of the blocks being read, innermost last
};

bool InRange(LONG index, std::size_t count) { return index >= 0 && static_cast<std::size_t>(index) < count; }

// Checks that the mesh's arrays agree in size and that every index lands in its array. Normals,
// texture coordinates, cell pairs and skin influences may be absent, and then their part of the
// check is dropped. Materials and nodes are the sizes of lists outside the mesh.
bool MeshIndicesValid(const CW3Mesh& mesh, std::size_t materials, std::size_t nodes, bool bHasNodes) {
  // Arrays indexed like the positions, normals and corners must match them:
  // a file that sets the counts after the arrays sized by them is damaged.
  if (!mesh.m_CellPairs.empty() && mesh.m_CellPairs.size() != mesh.m_Positions.size()) return false;
  for (const SW3MorphTarget& target : mesh.m_MorphTargets) {
    if (target.PositionOffsets.size() != mesh.m_Positions.size() || target.NormalOffsets.size() != mesh.m_Normals.size()) {
      return false;
    }
  }
  if (!mesh.m_SkinInfluences.empty() && mesh.m_SkinInfluences.size() != mesh.m_Corners.size()) return false;
  for (const SW3Corner& corner : mesh.m_Corners) {
    if (!InRange(corner.iPosition, mesh.m_Positions.size())) return false;
    if (!mesh.m_Normals.empty() && !InRange(corner.iNormal, mesh.m_Normals.size())) return false;
    if (!mesh.m_TexCoords.empty() && !InRange(corner.iTexCoord, mesh.m_TexCoords.size())) return false;
  }
  for (const SW3Triangle& triangle : mesh.m_Triangles) {
    for (LONG corner : triangle.aiCorners) {
      if (!InRange(corner, mesh.m_Corners.size())) return false;
    }
  }
  // Without animations there are no node tracks to compare with, so bone indices are then left
  // unchecked.
  if (bHasNodes) {
    for (const SW3Bone& bone : mesh.m_Bones) {
      if (!InRange(bone.iTrack, nodes)) return false;
    }
  }
  // Each triangle supplies three indices, so 6 triangles give 18.
  const std::int64_t indices = static_cast<std::int64_t>(mesh.m_Triangles.size()) * 3;
  for (const SW3DrawRange& range : mesh.m_DrawRanges) {
    // A material of -1 is let through, as is a palette entry of -1 below.
    if (range.iMaterial != -1 && !InRange(range.iMaterial, materials)) return false;
    if (range.iMinVertex < 0 || range.iVertexCount < 0 ||
        static_cast<std::int64_t>(range.iMinVertex) + range.iVertexCount > static_cast<std::int64_t>(mesh.m_Corners.size())) {
      return false;
    }
    // The sums are done in 64 bits, so that large counts from a file cannot overflow before the
    // comparison.
    const std::int64_t n = range.iPrimitiveCount;
    std::int64_t used = 0;
    switch (range.iPrimitiveType) {
      case 1: used = n; break;         // points
      case 2: used = 2 * n; break;     // lines
      case 3: used = n + 1; break;     // line strip
      case 4: used = 3 * n; break;     // triangles
      case 5: case 6: used = n + 2; break;  // strip, fan
      default: return false;
    }
    // A strip of 10 primitives uses 12 indices; from start 4 it ends at 16, which fits in 18, but
    // from start 8 it would end at 20 and be refused.
    if (n < 0 || range.iStartIndex < 0 || range.iStartIndex + used > indices) return false;
    for (LONG bone : range.Palette) {
      if (bone != -1 && !InRange(bone, mesh.m_Bones.size())) return false;
    }
  }
  return true;
}

// Parents in range and no node its own ancestor.
bool ParentsValid(const std::vector<SW3NodeTrack>& tracks) {
  const std::size_t count = tracks.size();
  for (std::size_t i = 0; i < count; ++i) {
    LONG parent = tracks[i].iParent;
    // Tested before the walk, which uses the parent as an index. A parent of -1 marks a root and
    // ends the walk.
    if (parent != -1 && !InRange(parent, count)) return false;
    std::size_t steps = 0;
    while (parent != -1) {
      // A chain without a loop cannot have more steps than there are nodes. With two nodes that
      // are each other's parent, the walk goes 1, 0, 1 and the third step exceeds 2.
      if (++steps > count) return false;
      parent = tracks[static_cast<std::size_t>(parent)].iParent;
      if (parent != -1 && !InRange(parent, count)) return false;
    }
  }
  return true;
}

// The chunk writer of one file.
class CGobjWriter {
 public:
  explicit CGobjWriter(CChunkArchive* pArchive) : m_Ar(*pArchive) {}

  // The order is what W3ReadGobj expects: archive header, four raw magic bytes outside any chunk,
  // then the version before everything it governs.
  void WriteAll(const CW3ModelData& model, const CW3AnimSet& animSet) {
    m_Ar.WriteHeader();
    m_Ar.GetStream()->Write(kMagic, 4);
    Dword(0x0010, W3_GOBJ_VERSION);
    m_Ar.BeginBlock(0x1010);
    WriteBody(model);
    m_Ar.EndBlock();
    if (!animSet.m_Animations.empty()) {
      m_Ar.BeginBlock(0x1A20);
      Dword(0x1A23, Size(animSet.m_Animations));
      for (const SW3Animation& animation : animSet.m_Animations) {
        m_Ar.BeginBlock(0x1A25);
        WriteAnimation(animation);
        m_Ar.EndBlock();
      }
      m_Ar.EndBlock();
    }
    // Closes the top level, which no BeginBlock opened and so no EndBlock ends.
    m_Ar.GetStream()->WriteByte(CHUNK_TYPE_END);
  }

 private:
  template <typename T>
  static DWORD Size(const std::vector<T>& list) { return static_cast<DWORD>(list.size()); }
  void Dword(DWORD id, DWORD value) { m_Ar.WriteChunk(id, &value, 4); }
  void Byte(DWORD id, BYTE value) { m_Ar.WriteChunk(id, &value, 1); }
  void Text(DWORD id, const CXxxString& text) {
    // The terminating null is stored as well, so a name of 5 characters takes 6 bytes and an empty
    // one takes 1.
    m_Ar.WriteChunk(id, text.GetText(), static_cast<DWORD>(text.GetLength()) + 1);
  }
  // An array passed by reference keeps its type, so sizeof covers all its elements and one leaf
  // takes the whole array.
  template <typename T>
  void Raw(DWORD id, const T& field) { m_Ar.WriteChunk(id, &field, sizeof(T)); }
  template <typename T>
  void Data(DWORD id, const std::vector<T>& list) {
    m_Ar.WriteChunk(id, list.data(), static_cast<DWORD>(list.size() * sizeof(T)));
  }
  // A count leaf and, when the list is not empty, its data leaf.
  template <typename T>
  void Counted(DWORD countId, DWORD dataId, const std::vector<T>& list) {
    // The count is written even when it is 0, because CountedArray always expects that leaf.
    Dword(countId, Size(list));
    if (!list.empty()) Data(dataId, list);
  }
  template <typename T>
  void CountedBlock(DWORD blockId, DWORD countId, DWORD dataId, const std::vector<T>& list) {
    m_Ar.BeginBlock(blockId);
    Counted(countId, dataId, list);
    m_Ar.EndBlock();
  }
  // A list block with its count leaf and one item block per entry, written
  // only when the list is not empty.
  template <typename T, typename F>
  void List(DWORD listId, DWORD countId, DWORD itemId, const std::vector<T>& list, F&& fnItem) {
    // A missing list block means an empty list to the reader, which then leaves its own list
    // untouched.
    if (list.empty()) return;
    m_Ar.BeginBlock(listId);
    Dword(countId, Size(list));
    for (const T& item : list) {
      m_Ar.BeginBlock(itemId);
      fnItem(item);
      m_Ar.EndBlock();
    }
    m_Ar.EndBlock();
  }

  // ReadBody dispatches on identifiers, so the order of these blocks is free. The identifiers
  // inside them have to match those the reader's item functions look for.
  void WriteBody(const CW3ModelData& model) {
    List(0x1010, 0x1010, 0x1010, model.m_Meshes, [&](const CW3Mesh& mesh) { WriteMesh(mesh); });
    List(0x1020, 0x1010, 0x1010, model.m_CollisionSets, [&](const auto& set) { Counted(0x3010, 0x3020, set); });
    List(0x1030, 0x1010, 0x1010, model.m_OverlaySets, [&](const auto& set) { Counted(0x4010, 0x4020, set); });
    List(0x1040, 0x1010, 0x1010, model.m_Materials, [&](const CW3Material& m) { WriteMaterial(m); });
    List(0x1050, 0x1010, 0x1010, model.m_Grids, [&](const SW3ValueGrid& grid) {
      Dword(0x7010, static_cast<DWORD>(grid.iWidth));
      Dword(0x7020, static_cast<DWORD>(grid.iHeight));
      // A grid with a zero side has no values leaf; the reader's final check accepts that, as 0
      // values are expected.
      if (grid.iWidth > 0 && grid.iHeight > 0) Data(0x7030, grid.Values);
    });
    if (!model.m_Points.empty()) CountedBlock(0x1060, 0x1010, 0x1020, model.m_Points);
    List(0x1070, 0x1010, 0x1010, model.m_NamedTracks, [&](const CW3NamedTrack& track) {
      Text(0x8010, track.strName);
      Dword(0x8020, static_cast<DWORD>(track.iCameraTrack));
      Dword(0x8030, static_cast<DWORD>(track.iValueTrack));
    });
    List(0x1080, 0x1010, 0x1010, model.m_NamedNodes, [&](const CW3NamedNode& node) {
      Text(0x9010, node.strName);
      Dword(0x9020, static_cast<DWORD>(node.iTrack));
    });
    if (!model.m_FourWords.empty()) CountedBlock(0x1090, 0x1010, 0x1020, model.m_FourWords);
    // Unlike its neighbours this block is written for an empty list too, with a count of 0.
    CountedBlock(0x10A8, 0x1010, 0x1020, model.m_LightSets);
    Dword(0x10B0, model.m_dwFlags);
    Dword(0x10C0, static_cast<DWORD>(model.m_iValue));
    List(0x10D0, 0x1010, 0xF010, model.m_Records36, [&](const SW3Record36& record) {
      Dword(0xF010, record.dwFirst);
      Raw(0xF020, record.Position);
      // Gives the identifiers 0xF030, 0xF040 and so on up to 0xF070, which ReadRecord36 turns back
      // into the indices 0 to 4.
      for (int i = 0; i < 5; ++i) Dword(0xF030 + 0x10 * static_cast<DWORD>(i), record.adw[i]);
    });
  }

  // Positions and normals are written before the cell pairs and morph targets, because the reader
  // sizes those from them. Moving them behind would make a valid mesh unreadable.
  void WriteMesh(const CW3Mesh& mesh) {
    Text(0x2010, mesh.m_strName);
    Dword(0x2020, mesh.m_dwFlags);
    Dword(0x2030, static_cast<DWORD>(mesh.m_iVisibilityTrack));
    Dword(0x2031, static_cast<DWORD>(mesh.m_iTransformTrack));
    Dword(0x2032, static_cast<DWORD>(mesh.m_iTintTrack));
    Dword(0x2033, static_cast<DWORD>(mesh.m_iAlphaTrack));
    Counted(0x2040, 0x2050, mesh.m_Positions);
    Counted(0x2060, 0x2070, mesh.m_Normals);
    if (!mesh.m_TexCoords.empty()) Counted(0x2080, 0x2090, mesh.m_TexCoords);
    if (!mesh.m_CellPairs.empty()) {
      Dword(0x20A0, static_cast<DWORD>(mesh.m_iCellWidth));
      Dword(0x20B0, static_cast<DWORD>(mesh.m_iCellHeight));
      Data(0x20C0, mesh.m_CellPairs);
    }
    if (!mesh.m_MorphTargets.empty()) {
      Dword(0x20D0, static_cast<DWORD>(mesh.m_iMorphWeightTrack));
      Dword(0x20E0, Size(mesh.m_MorphTargets));
      for (const SW3MorphTarget& target : mesh.m_MorphTargets) {
        // Tests the mesh's arrays and not the target's, to match the leaves ReadMorphTargets
        // expects by position.
        if (!mesh.m_Positions.empty()) Data(0x20F0, target.PositionOffsets);
        if (!mesh.m_Normals.empty()) Data(0x2100, target.NormalOffsets);
      }
    }
    Counted(0x2110, 0x2120, mesh.m_Corners);
    if (!mesh.m_SkinInfluences.empty()) {
      Dword(0x2130, Size(mesh.m_SkinInfluences));
      for (const auto& list : mesh.m_SkinInfluences) Counted(0x2140, 0x2150, list);
    }
    Counted(0x2160, 0x2170, mesh.m_Triangles);
    if (!mesh.m_Bones.empty()) Counted(0x2180, 0x2190, mesh.m_Bones);
    // Written even for 0 ranges, and always before the range blocks, since the reader refuses a
    // range it has no count for.
    Dword(0x21A0, Size(mesh.m_DrawRanges));
    for (const SW3DrawRange& range : mesh.m_DrawRanges) {
      m_Ar.BeginBlock(0x21A0);
      Dword(0x21B0, static_cast<DWORD>(range.iPrimitiveType));
      Dword(0x21C0, static_cast<DWORD>(range.iStartIndex));
      Dword(0x21D0, static_cast<DWORD>(range.iPrimitiveCount));
      Dword(0x21E0, static_cast<DWORD>(range.iMaterial));
      Dword(0x21F0, static_cast<DWORD>(range.iMinVertex));
      Dword(0x2200, static_cast<DWORD>(range.iVertexCount));
      if (!range.Palette.empty()) Counted(0x2210, 0x2220, range.Palette);
      m_Ar.EndBlock();
    }
    Dword(0x2230, mesh.m_dwUnread);
    Dword(0x2240, static_cast<DWORD>(mesh.m_iMeshLevel));
    // A negative light set is left out, and on reading the field then keeps the value the mesh
    // started with.
    if (mesh.m_iLightSet >= 0) Dword(0x2250, static_cast<DWORD>(mesh.m_iLightSet));
  }

  void WriteMaterial(const CW3Material& material) {
    Dword(0x6010, material.m_dwFlags);
    LONG layers = material.m_iLayerCount;
    if (layers < 0) layers = 0;
    // The model may not come from the reader, so the count is brought into 0 to
    // W3_MAX_MATERIAL_LAYERS before it indexes the array. The clamped count is the one written, so
    // it agrees with the number of layer blocks.
    if (layers > W3_MAX_MATERIAL_LAYERS) layers = W3_MAX_MATERIAL_LAYERS;
    Dword(0x6020, static_cast<DWORD>(layers));
    for (LONG i = 0; i < layers; ++i) {
      m_Ar.BeginBlock(0x6030);
      WriteLayer(material.m_Layers[i]);
      m_Ar.EndBlock();
    }
    Dword(0x6040, material.m_dwTextureFactorMode);
    Dword(0x6050, material.m_dwTextureFactor);
    Dword(0x60A0, material.m_dwSourceBlend);
    Dword(0x60B0, material.m_dwDestBlend);
    Dword(0x60C0, material.m_dwBlendOp);
    Byte(0x60E0, material.m_bObjectShading);
    if (material.m_pFallback) {
      m_Ar.BeginBlock(0x60F0);
      // The fallback is wrapped twice: 0x60F0 marks its place in the material, and the 0x1010
      // block inside holds the same chunks as any other material.
      m_Ar.BeginBlock(0x1010);
      WriteMaterial(*material.m_pFallback);
      m_Ar.EndBlock();
      m_Ar.EndBlock();
    }
  }

  void WriteLayer(const SW3MaterialLayer& layer) {
    // The reader takes these five leaves by position and ignores their identifiers. A new leaf can
    // only go behind them, where SkipRest passes over it.
    m_Ar.BeginBlock(0x6010);
    Text(0x5010, layer.strTexture);
    Dword(0x5020, layer.dwFramesPerSecond);
    Byte(0x5030, layer.bLoop);
    Byte(0x5040, layer.bBackAndForth);
    Dword(0x5050, layer.dwClock);
    m_Ar.EndBlock();
    Dword(0x6020, layer.dwMapping);
    Dword(0x6030, layer.dwAddress);
    Raw(0x6040, layer.afProjectionDirection);
    Raw(0x6050, layer.afProjectionCentre);
    Raw(0x6060, layer.fProjectionU);
    Raw(0x6070, layer.fProjectionV);
    Byte(0x6080, layer.bAnimated);
    Raw(0x6090, layer.aAnimated[W3_ANIM_U_OFFSET]);
    Raw(0x60A0, layer.aAnimated[W3_ANIM_V_OFFSET]);
    Raw(0x60B0, layer.aAnimated[W3_ANIM_U_SCALE]);
    Raw(0x60C0, layer.aAnimated[W3_ANIM_V_SCALE]);
    Raw(0x60C5, layer.aAnimated[W3_ANIM_ROTATION]);
    Dword(0x60D0, layer.dwColorOp);
    Dword(0x60E0, layer.dwColorArg1);
    Dword(0x60F0, layer.dwColorArg2);
    Dword(0x6100, layer.dwColorArg4);
    Dword(0x6110, layer.dwAlphaOp);
    Dword(0x6120, layer.dwAlphaArg1);
    Dword(0x6130, layer.dwAlphaArg2);
    Dword(0x6140, layer.dwAlphaArg4);
  }

  void WriteAnimation(const SW3Animation& animation) {
    List(0x1A10, 0x1A10, 0x1A10, animation.NodeTracks, [&](const SW3NodeTrack& track) {
      Text(0xA010, track.strName);
      Dword(0xA020, static_cast<DWORD>(track.iParent));
      Dword(0xA030, track.dwValue);
      if (!track.Matrices.empty()) Counted(0xA040, 0xA050, track.Matrices);
      if (!track.Keys.empty()) Counted(0xA060, 0xA070, track.Keys);
    });
    List(0x1A20, 0x1A10, 0x1A10, animation.MorphWeights, [&](const std::vector<W3FloatTrack>& lists) {
      Dword(0x1A20, Size(lists));
      for (const W3FloatTrack& track : lists) Counted(0xB010, 0xB020, track);
    });
    List(0x1A30, 0x1A10, 0x1A10, animation.CameraTracks, [&](const auto& track) { Counted(0xC010, 0xC020, track); });
    List(0x1A90, 0x1A10, 0xF110, animation.ValueTracks, [&](const std::vector<LONG>& track) {
      // Only the inner block is dropped for an empty track. The item around it is still written,
      // so the later tracks keep their indices.
      if (!track.empty()) CountedBlock(0x1000, 0x1000, 0x2000, track);
    });
    List(0x1A40, 0x1A10, 0x1A10, animation.VisibilityTracks, [&](const auto& track) { Counted(0xD010, 0xD020, track); });
    List(0x1A70, 0x1A10, 0xE010, animation.TintTracks, [&](const auto& track) { Counted(0xE020, 0xE030, track); });
    List(0x1A80, 0x1A10, 0xE010, animation.AlphaTracks, [&](const auto& track) { Counted(0xE020, 0xE030, track); });
    Dword(0x1A50, static_cast<DWORD>(animation.iFrameCount));
    Text(0x1A60, animation.strName);
  }

  CChunkArchive& m_Ar;
};

}  // namespace

DWORD W3CheckModelIndices(const CW3ModelData& model, const CW3AnimSet& animSet) {
  std::size_t nodes = 0;
  const bool bHasNodes = !animSet.m_Animations.empty();
  if (bHasNodes) {
    nodes = animSet.m_Animations[0].NodeTracks.size();
    for (const SW3Animation& animation : animSet.m_Animations) {
      // Takes the smallest number of node tracks, since a bone index has to work in every
      // animation. With 30 tracks in one and 28 in another, bones may only name 0 to 27.
      if (animation.NodeTracks.size() < nodes) nodes = animation.NodeTracks.size();
      if (!ParentsValid(animation.NodeTracks)) return XXX_E_BADFORMAT;
    }
  }
  for (const CW3Mesh& mesh : model.m_Meshes) {
    if (!MeshIndicesValid(mesh, model.m_Materials.size(), nodes, bHasNodes)) return XXX_E_BADFORMAT;
  }
  return XXX_OK;
}

// Fills the caller's model and animation set directly while reading, so after a failure they can
// hold part of the file and should be discarded. Success means that the structure and the indices
// have both been checked.
DWORD W3ReadGobj(const void* pData, UINT uSize, CW3ModelData* pModel, CW3AnimSet* pAnimSet) {
  // The stream takes its size as an int, so anything above 2^31 - 1 is turned away before the cast
  // could make it negative.
  if (uSize > 0x7FFFFFFFu) return XXX_E_BADFORMAT;
  CMemoryStream stream;
  stream.OpenRead(pData, static_cast<int>(uSize));
  CGobjReader reader(&stream);
  try {
    // The archive header is read only when the data can hold it; its
    // outcome is not needed, the magic behind it decides.
    if (uSize > 7) reader.Archive().ReadHeader();
    char magic[4];
    stream.Read(magic, 4);
    if (std::memcmp(magic, kMagic, 4) != 0) {
      stream.Close();
      return XXX_E_BADFORMAT;
    }
    DWORD result = XXX_OK;
    reader.ReadTop(pModel, pAnimSet, &result);
    stream.Close();
    // A file that is too new was read only in part, so its indices are not judged and the version
    // code reaches the caller.
    if (result != XXX_OK) return result;
    return W3CheckModelIndices(*pModel, *pAnimSet);
  } catch (CXxxCException& e) {
    stream.Close();
    return e.GetCode();
  } catch (std::bad_alloc&) {
    stream.Close();
    return XXX_E_OUTOFMEMORY;
  }
}

// Builds the file in memory. The caller's vector is assigned only after everything has been
// written, so a failure while writing leaves its old content in place.
DWORD W3WriteGobj(const CW3ModelData& model, const CW3AnimSet& animSet, std::vector<BYTE>* pOut) {
  try {
    CMemoryStream stream;
    stream.OpenWrite(4096, 4096);
    {
      CChunkArchive archive(&stream);
      CGobjWriter writer(&archive);
      writer.WriteAll(model, animSet);
      // The archive is detached and destroyed within this scope, so it no longer refers to the
      // stream when the buffer is taken below.
      archive.SetStream(nullptr);
    }
    const BYTE* p = stream.GetBuffer();
    // The bytes are copied out before the stream that holds them is closed.
    pOut->assign(p, p + stream.GetSize());
    stream.Close();
    return XXX_OK;
  } catch (CXxxCException& e) {
    return e.GetCode();
  } catch (std::bad_alloc&) {
    return XXX_E_OUTOFMEMORY;
  }
}

DWORD W3WriteGobjFile(const char* pszPath, const CW3ModelData& model, const CW3AnimSet& animSet) {
  std::vector<BYTE> bytes;
  const DWORD result = W3WriteGobj(model, animSet, &bytes);
  // The file is serialised completely before the path is touched, so a failure up to here leaves
  // an existing file as it was.
  if (result != XXX_OK) return result;
  try {
    XxxWriteFileAtomic(pszPath, bytes.data(), static_cast<int>(bytes.size()));
  } catch (CXxxCException& e) {
    return e.GetCode();
  }
  return XXX_OK;
}
