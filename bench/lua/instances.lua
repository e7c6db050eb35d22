-- The Lua side of bench_instances (Lua 5.4 and LuaJIT): 10,000 instances, a table each with its
-- own step function that adds 1 to a member; CPU time per frame (os.clock), median over 2,000
-- frames.
local compat = dofile((arg and arg[0] and arg[0]:match("^(.*/)") or "") .. "compat.lua")
local n, frames = 10000, 2000
local instances = {}
for i = 1, n do
  instances[i] = { counter = 0, step = function(self) self.counter = self.counter + 1 end }
end
local median = compat.median_frame_us(frames, function()
  local instances, n = instances, n -- registers, as in a loop of the main chunk
  for i = 1, n do
    local o = instances[i]
    o.step(o)
  end
end)
assert(instances[1].counter == frames)
print(string.format("median_cpu_us %.1f", median))
