// The actor record base: a settings record with a unique id, a death flag and an owned weapon
// record. The weapon's settings id comes from the concrete record's own row, which the
// concrete class can only answer once it is built, so records are made with Make (construct,
// then create the weapon record) rather than a bare constructor.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "client/battle/actor/abs_with_setting_vo.h"
#include "client/battle/actor/npc_interfaces.h"
#include "client/diagnostics/log_w.h"
#include "engine/core/transform.h"

namespace game {

// For records that carry no weapon (tests, scripted props).
struct NoNpcWeapon {
  explicit NoNpcWeapon(int /*weapon_setting_id*/) {}
  void Dispose() {}
};

// TWeapon: constructible from the weapon settings id, with Dispose().
template <class TSetting, class TWeapon = NoNpcWeapon>
class NpcVo : public AbsWithSettingVo<TSetting>, public IWithUniqueId, public IDeath {
 public:
  using typename AbsWithSettingVo<TSetting>::SettingLookup;

  // Builds a concrete record and then its weapon record (the second construction step).
  template <class T, class... Args>
  static std::unique_ptr<T> Make(Args&&... args) {
    auto vo = std::make_unique<T>(std::forward<Args>(args)...);
    vo->CreateWeaponVo();
    return vo;
  }

  NpcVo(int setting_id, SettingLookup lookup, int unique_id)
      : AbsWithSettingVo<TSetting>(setting_id, std::move(lookup)), uniqueId(unique_id) {}

  // Stores the model, then hangs the weapon on it.
  void SetSelfGo(eng::GameObject* go) override {
    AbsWithSettingVo<TSetting>::SetSelfGo(go);
    InitWeapon();
  }
  void Dispose() override {
    AbsWithSettingVo<TSetting>::Dispose();
    if (weaponVo) { weaponVo->Dispose(); }
  }
  int GetUniqueId() const override { return uniqueId; }
  bool GetIsDeath() const override { return isDeath; }
  virtual int GetTotalHP() const = 0;
  virtual int GetWeaponSettingId() const = 0;
  // Child path of the weapon's hang point under the model; empty: no weapon model.
  virtual std::string GetWeaponHangPoint() const = 0;

  // Attaches the weapon model under the hang point (the model's first child when the path
  // names none). Concrete records extend it to fill the magazine.
  virtual void InitWeapon() {
    const std::string hang = GetWeaponHangPoint();
    eng::GameObject* go = this->GetSelfGo();
    if (hang.empty() || go == nullptr) { return; }
    eng::Transform* parent = go->transform().Find(hang);
    if (parent == nullptr) {
      LogW::Warning("cant find weaponRootPath hang_parent_path：{0}", hang);
      parent = go->transform().GetChild(0);
      if (parent == nullptr) {
        LogW::Warning("weapon of record {0}: model '{1}' has no child to hang it on", uniqueId, go->name());
        return;
      }
    }
    if (weaponVo) { GenerateWeaponModel(*weaponVo, *parent); }
  }

  // Creates weaponVo from GetWeaponSettingId(); Make calls it once the record is built.
  void CreateWeaponVo() { weaponVo = std::make_unique<TWeapon>(GetWeaponSettingId()); }

  int uniqueId = 0;
  std::unique_ptr<TWeapon> weaponVo;  // owned
  bool isDeath = false;

 protected:
  // Makes the weapon model under parent (the weapon manager's GenerateWeaponPrefab).
  virtual void GenerateWeaponModel(TWeapon& /*weapon*/, eng::Transform& /*parent*/) {}
};

}  // namespace game
