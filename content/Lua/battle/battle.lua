-- The battle's script, attached for the whole run to a kept scene object: the analytics of
-- every battle (DOT_FIGHT_START when it starts; DOT_FIGHT_WIN with the stage and its kill
-- target as the wave count, or DOT_FIGHT_FAIL_SHOW with the stage, when it ends) and the HUD's
-- setting button, which opens the settings and pause popup.
local session = require("battle.session")

local M = {}

local stage = 0     -- the stage the running battle was started with
local waves = 0     -- its kill target
local running = false
local hooked = nil  -- the HUD component whose setting button is hooked

local function OpenSettings()
  -- The popup is openable once the Menus package is in (a battle may come first).
  local ok, err = pcall(function()
    if not GlobalHelper.IsPanelOpen("PanelSettings") then
      GlobalHelper.OpenPanel("PanelSettings", { inBattle = true })
    end
  end)
  if not ok then LogW.Warning("battle.lua: no settings popup yet: {0}", err) end
end

-- The HUD is made with the first battle and kept; its button is hooked once.
local function HookSettingButton()
  local hud = View.ViewManager.GetView("ViewBattle")
  if hud == nil or hud == hooked then return end
  local button = hud:GetChild("b_btn_setting")
  if button == nil then
    LogW.Warning("battle.lua: the HUD has no b_btn_setting; no settings popup in battle")
    return
  end
  button:OnClick(OpenSettings)
  hooked = hud
end

local function OnBattleStart()
  stage = ProxyPlayer.VOPlayer.stage
  local row = AppSettings.StageSettings.Get(stage)
  waves = row and row.target_enemy_num or 0
  running = true
  session.quit = false
  HookSettingButton()
  MsgCenter.N(TypeMsgIds.DOT_FIGHT_START)
end

-- Only the first end of a started battle counts; one the player left is not reported.
local function OnBattleEnd(isSucc)
  if not running then return end
  running = false
  if session.quit then
    session.quit = false
    return
  end
  if isSucc then
    MsgCenter.N(TypeMsgIds.DOT_FIGHT_WIN, stage, waves)
  else
    MsgCenter.N(TypeMsgIds.DOT_FIGHT_FAIL_SHOW, stage)
  end
end

function M:Awake()
  MsgCenter.A(TypeMsgIds.GAME_BATTLE_START, self, OnBattleStart)
  MsgCenter.A(TypeMsgIds.GAME_BATTLE_END, self, OnBattleEnd)
end

return M
