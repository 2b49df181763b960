-- The settings and pause popup ("PanelSettings" of the "Menus" package), opened from the
-- lobby's settings button and the battle HUD's setting button. Music and sound switch the
-- audio manager's per-type mutes (kept as player prefs). Over a battle ({inBattle = true}) it
-- pauses the game until it closes, and offers the way back to the lobby.
local session = require("battle.session")

local M = {}

local inBattle = false
local ui = nil       -- the popup's component, hooked once (the popup is made once and reused)

local function ShowSwitch(button, label, muted)
  button.text = label .. (muted and "  OFF" or "  ON")
  button:SetPage("b_c_state", muted and 1 or 0)
end

local function ShowSwitches()
  ShowSwitch(ui:GetChild("b_btn_music"), "MUSIC", AudioHelper.IsMusicMute())
  ShowSwitch(ui:GetChild("b_btn_sound"), "SOUND", AudioHelper.IsSoundMute())
end

local function Close()
  if GlobalHelper.IsPanelOpen("PanelSettings") then GlobalHelper.CloslastPanel() end
end

-- Leaves the battle for the lobby: the battle ends without an outcome, its objects go, the
-- lobby comes.
local function BackToLobby()
  if not inBattle then return Close() end
  session.quit = true
  Close()
  MsgCenter.N(TypeMsgIds.GAME_BATTLE_END, false)
  MsgCenter.N(TypeMsgIds.GAME_BATTLE_DISPOSE)
  MsgCenter.N(TypeMsgIds.UI_CHANGE_SCENE_TO_MAIN)
end

local function Hook(component)
  ui = component
  ui:GetChild("b_btn_music"):OnClick(function()
    AudioHelper.SetMusicMute(not AudioHelper.IsMusicMute())
    ShowSwitches()
  end)
  ui:GetChild("b_btn_sound"):OnClick(function()
    AudioHelper.SetSoundMute(not AudioHelper.IsSoundMute())
    ShowSwitches()
  end)
  ui:GetChild("b_btn_resume"):OnClick(Close)
  ui:GetChild("b_btn_lobby"):OnClick(BackToLobby)
end

function M:OnPopup(component, param)
  if ui == nil then Hook(component) end
  inBattle = type(param) == "table" and param.inBattle == true
  ui:GetChild("b_btn_resume").text = inBattle and "RESUME" or "CLOSE"
  ui:GetChild("b_btn_lobby").visible = inBattle
  -- Without the lobby button the panel ends below the resume button.
  ui:GetChild("panel"):SetSize(500, inBattle and 640 or 530)
  ShowSwitches()
  if inBattle then GamePause.SetMenuPause(true) end
end

function M:OnPopdown()
  GamePause.SetMenuPause(false)
end

return M
