-- 10,000 instances as tables, each with its own step function that adds 1 to a member; one
-- frame calls every step function once. Prints the median CPU time of a frame over nine runs of
-- 200 frames, in microseconds, in the form "name microseconds".
local insts = {}
for i = 1, 10000 do
  local t = { v = 0 }
  t.step = function(self) self.v = self.v + 1 end
  insts[i] = t
end
local function frame()
  for i = 1, #insts do
    local t = insts[i]
    t:step()
  end
end
local runs = {}
for r = 1, 9 do
  local start = os.clock()
  for f = 1, 200 do frame() end
  runs[r] = (os.clock() - start) / 200 * 1e6
end
table.sort(runs)
print("room_step_frame " .. runs[5])
print("room_step_pass " .. runs[5])
