-- Run by `parapet lua` against a headless client: waits for the lobby's start-up, then checks
-- that the exports a menu script leans on answer. Any error fails the run.
local function expect(cond, what)
  if not cond then error('expected ' .. what, 2) end
end

return function()
  local seen = {}
  local owner = {}
  MsgCenter.A(TypeMsgIds.GAME_PAUSE, owner, function(paused) seen[#seen + 1] = paused end)
  for _ = 1, 120 do coroutine.yield() end
  MsgCenter.N(TypeMsgIds.GAME_PAUSE, true)
  MsgCenter.R(TypeMsgIds.GAME_PAUSE, owner)
  MsgCenter.N(TypeMsgIds.GAME_PAUSE, false)
  expect(#seen == 1 and seen[1] == true, 'one pause message')
  expect(#AppSettings.StageSettings.GetIds() > 0, 'stage rows')
  expect(ProxyPlayer.VOPlayer.stage >= 1, 'a player record')
  expect(GameObject.Find('Game') ~= nil, 'the entry object')
  -- A task step that raises a message reaches Lua handlers from inside the coroutine.
  local sum = 0
  MsgCenter.A('smoke_msg', owner, function(n) sum = sum + n end)
  MsgCenter.N('smoke_msg', 2)
  coroutine.wrap(function() MsgCenter.N('smoke_msg', 3) end)()
  MsgCenter.R('smoke_msg', owner)
  expect(sum == 5, 'both messages handled')
  -- A task started from Lua runs beside this one and can be stopped.
  local ticks = 0
  local ticker = GlobalHelper.StartCoroutine(function(step) while true do ticks = ticks + step coroutine.yield() end end, 2)
  for _ = 1, 3 do coroutine.yield() end
  GlobalHelper.StopCoroutine(ticker)
  local stopped_at = ticks
  coroutine.yield()
  expect(stopped_at >= 6 and ticks == stopped_at, 'the ticker ran and stopped')
  coroutine.yield(0.25)
  LogW.Info('headless smoke done at frame {0}', Time.frameCount)
end
