-- The Lua side of bench_instances (Lua 5.4 and LuaJIT): 10,000 instances, a table each with its
-- own step function that adds 1 to a member; CPU time per frame (os.clock), median over 2,000
-- frames.
local compat = dofile((arg and arg[0] and arg[0]:match("^(.*/)") or "") .. "compat.lua")
local n, frames = 10000, 2000
local instances = {}
for i = 1, n do
  instances[i] = { counter = 0, step = function(self) self.counter = self.counter + 1 end }
end
local times = {}
for f = 1, frames do
  local t0 = os.clock()
  for i = 1, n do
    local o = instances[i]
    o.step(o)
  end
  times[f] = (os.clock() - t0) * 1e6
end
table.sort(times)
assert(instances[1].counter == frames)
print(string.format("median_cpu_us %.1f", times[compat.idiv(frames, 2) + 1]))
