// The commands that put up buildings and walls, start and cancel
// production and make workers wait at a building site.
#pragma once

#include "gameserver/commands/CmdBase.h"

struct SEntityType;

// The build command's parameter that only sends workers to a site.
inline constexpr BYTE kBuildParamJoinSite = 3;
// Place flags after the group step placed a new site.
inline constexpr BYTE kBuildPlacedNewSite = 0x11;
// The entity type whose builders cannot join an existing site.
inline constexpr DWORD kBuildNoJoinTypeUniqueId = 75881121;
// Game-server messages of this family.
inline constexpr BYTE kMsgSiteNotJoinable = 38;
inline constexpr BYTE kMsgProduceFailed = 24;
// Death kind of a site that no one builds any more.
inline constexpr BYTE kDeathKindUnfinished = 4;

class CmdBuild : public CmdBase {
 public:
  CmdBuild(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid,
           const Complexid* target, BYTE param, DWORD flags, WORD entityType, LONG randomObj)
      : CmdBase(control, entities, player, playerUid, target, param, flags),
        m_wEntityType(entityType),
        m_iRandomObj(randomObj) {}
  explicit CmdBuild(CommandControl* control) : CmdBase(control) {}
  // Tells the site that one build command for it ended; an unstarted site
  // left without workers dies.
  ~CmdBuild() override;
  // Places a new site and chooses its workers, or joins an existing one.
  bool ExecuteGroup() override;
  bool ExecuteOnEntity(SEntity* entity) override;
  // Stops the entity's building first.
  LONG Release(SEntity* entity) override;
  // The base record, the type and the build flags, then the variant, the
  // placed site and the place flags (so a continued game builds on as the
  // uninterrupted one).
  void SerializeRecord(CWorldStream& stream) override;
  void Dump(std::string& text) const override;
  BYTE GetType() const override { return eCmdBuild; }
  DWORD GetSize() const override { return sizeof(CmdBuild); }
  const char* GetClassName() const override { return "CmdBuild"; }
  ULONGLONG GetCrc() const override;

  WORD m_wEntityType = 0;
  DWORD m_dwBuildFlags = 0;
  LONG m_iRandomObj = 0;
  EntityId m_eidPlacedSite;
  BYTE m_ucPlaceFlags = 0;

 protected:
  void SerializeBuildFields(CWorldStream& stream);
  void SerializeBuildExtras(CWorldStream& stream);
  void DumpBuildFields(std::string& text) const;
  // The type to build, in the race table of the first live entity's owner.
  const SEntityType* LookUpType() const;
  // Links or remembers the site as a chained order asks.
  void ChainSite(SEntity* site);
};

class CmdBuildWall : public CmdBuild {
 public:
  CmdBuildWall(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid,
               const Complexid* target, BYTE param, DWORD flags, WORD entityType, float length, float dir, float ydiff)
      : CmdBuild(control, entities, player, playerUid, target, param, flags, entityType, 0),
        m_dir(dir),
        m_length(length),
        m_ydiff(ydiff) {}
  explicit CmdBuildWall(CommandControl* control) : CmdBuild(control) {}
  // Pays for the wall's pieces and puts the wall entity up.
  bool ExecuteGroup() override;
  // The build fields, the length, direction and height difference, then the
  // build command's unsaved fields.
  void SerializeRecord(CWorldStream& stream) override;
  void Dump(std::string& text) const override;
  BYTE GetType() const override { return eCmdBuildWall2; }
  DWORD GetSize() const override { return sizeof(CmdBuildWall); }
  const char* GetClassName() const override { return "CmdBuildWall"; }

  float m_dir = 0.0f;
  float m_length = 0.0f;
  float m_ydiff = 0.0f;
};

class CmdProduce : public CmdBase {
 public:
  CmdProduce(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid,
             const Complexid* target, BYTE param, DWORD flags, DWORD typeUniqueId)
      : CmdBase(control, entities, player, playerUid, target, param, flags), m_dwTypeUniqueId(typeUniqueId) {}
  explicit CmdProduce(CommandControl* control) : CmdBase(control) {}
  bool ExecuteGroup() override;
  bool ExecuteOnEntity(SEntity* entity) override;
  void SerializeRecord(CWorldStream& stream) override;
  void Dump(std::string& text) const override;
  BYTE GetType() const override { return eCmdProduce; }
  DWORD GetSize() const override { return sizeof(CmdProduce); }
  const char* GetClassName() const override { return "CmdProduce"; }
  ULONGLONG GetCrc() const override { return CmdBase::GetCrc() + m_dwTypeUniqueId; }

  DWORD m_dwTypeUniqueId = 0;

 private:
  // Starts or queues the item; false when the producer names no such item.
  bool ProduceOn(SEntity* producer);
};

class CmdCancelProduction : public CmdBase {
 public:
  CmdCancelProduction(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid,
                      BYTE param, DWORD flags, BYTE index)
      : CmdBase(control, entities, player, playerUid, nullptr, param, flags), m_cIndex(index) {}
  explicit CmdCancelProduction(CommandControl* control) : CmdBase(control) {}
  // No base check: 255 cancels every entry, another index that entry.
  bool ExecuteOnEntity(SEntity* entity) override;
  // Refused by an unfinished building, allowed by a producing one.
  bool CanApplyTo(SEntity* entity) const override;
  void SerializeRecord(CWorldStream& stream) override;
  void Dump(std::string& text) const override;
  BYTE GetType() const override { return eCmdCancelProduction; }
  DWORD GetSize() const override { return sizeof(CmdCancelProduction); }
  const char* GetClassName() const override { return "CmdCancelProduction"; }
  ULONGLONG GetCrc() const override { return CmdBase::GetCrc() + m_cIndex; }

  BYTE m_cIndex = 0;
};

class CmdWaitForBuildingSite : public CmdBase {
 public:
  using CmdBase::CmdBase;
  // Waits at a live site that is not done yet.
  bool ExecuteOnEntity(SEntity* entity) override;
  bool CanApplyTo(SEntity*) const override { return true; }
  BYTE GetType() const override { return eCmdWaitForBuildingSite; }
  DWORD GetSize() const override { return sizeof(CmdWaitForBuildingSite); }
  const char* GetClassName() const override { return "CmdWaitForBuildingSite"; }
};

void RegisterBuildCommands();
