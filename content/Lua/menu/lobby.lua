-- The scripted lobby, attached to the lobby view's scene object by the Lobby state: the stage
-- select over the chapter list (b_lst_chapter shows the chosen stage, b_btn_left / b_btn_right
-- choose among the stages up to the highest reached; the start button plays the chosen one),
-- and from the "Menus" package the gold counter, the settings button and the reward video.
local M = {}

-- Gold one watched reward video is worth.
M.rewardGold = 50

local view = nil     -- the lobby page
local menu = nil     -- ComLobbyMenu over it
local chosen = 1
local waitingAd = false

local INT_MAX = 2147483647

-- The stages the player may choose: the stage table's, up to the highest reached, in order.
local function Choices()
  local max = ProxyPlayer.VOPlayer.maxStage
  local ids = {}
  for _, id in ipairs(AppSettings.StageSettings.GetIds()) do
    if id <= max then ids[#ids + 1] = id end
  end
  if #ids == 0 then ids[1] = ProxyPlayer.VOPlayer.stage end
  return ids
end

local function IndexOf(ids, id)
  for i, v in ipairs(ids) do
    if v == id then return i end
  end
  return nil
end

local function ShowArrow(button, usable)
  button.enabled = usable
  button.alpha = usable and 1 or 0.3
end

local function Refresh()
  local ids = Choices()
  local i = IndexOf(ids, chosen) or #ids
  chosen = ids[i]
  view:GetChild("b_lst_chapter").numItems = 1  -- the renderer shows the chosen stage
  ShowArrow(view:GetChild("b_btn_left"), i > 1)
  ShowArrow(view:GetChild("b_btn_right"), i < #ids)
  menu:GetChild("b_txt_gold").text = tostring(ProxyPlayer.VOPlayer.gold)
  menu:GetChild("b_txt_best").text = "BEST STAGE " .. ProxyPlayer.VOPlayer.maxStage
end

-- One step along the choices; the record's stage is what the start button plays.
local function Choose(step)
  local ids = Choices()
  local i = (IndexOf(ids, chosen) or #ids) + step
  if i < 1 or i > #ids then return end
  chosen = ids[i]
  if ProxyPlayer.VOPlayer.stage ~= chosen then ProxyPlayer.VOPlayer.stage = chosen end
  Refresh()
end

local function RequestReward()
  if waitingAd then return end
  waitingAd = true
  local asked = Core.Sdk.Ads.RequestRewardVideo(function(rewarded)
    waitingAd = false
    if rewarded then
      ProxyPlayer.VOPlayer.gold = math.min(ProxyPlayer.VOPlayer.gold + M.rewardGold, INT_MAX)
      GlobalHelper.Hint("+" .. M.rewardGold .. " GOLD")
    end
    if view ~= nil then Refresh() end
  end)
  if not asked then
    waitingAd = false
    GlobalHelper.Hint("No video to watch right now")
  end
end

function M:Awake()
  view = View.ViewManager.GetView("ViewLobby")
  if view == nil then error("the lobby page is not there") end
  menu = GlobalHelper.CreateObject("ComLobbyMenu", "Menus")
  if menu == nil then error("the Menus package has no ComLobbyMenu") end
  view:AddChild(menu)
  local list = view:GetChild("b_lst_chapter")
  list:SetItemRenderer(function(_, item) item.text = "STAGE " .. chosen end)
  view:GetChild("b_btn_left"):OnClick(function() Choose(-1) end)
  view:GetChild("b_btn_right"):OnClick(function() Choose(1) end)
  menu:GetChild("b_btn_settings"):OnClick(function()
    GlobalHelper.OpenPanel("PanelSettings", { inBattle = false })
  end)
  local reward = menu:GetChild("b_btn_reward")
  reward.text = "FREE +" .. M.rewardGold .. " GOLD"
  reward:OnClick(RequestReward)
end

-- Every lobby entry: the stage the record holds (after a win, the next one) is shown.
function M.OnShow()
  if view == nil then return end
  chosen = ProxyPlayer.VOPlayer.stage
  Refresh()
end

return M
