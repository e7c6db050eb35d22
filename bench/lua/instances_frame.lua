-- The whole frame update of bench_instances written in Lua (Lua 5.4 and LuaJIT), for the same work
-- per instance: instances.lua runs only the step functions, while the runner's frame also keeps
-- every instance's previous position, advances its image and applies its motion. Here each
-- instance is a table with those fields as well, and a frame is three loops: the previous
-- position and the image, the step function, then friction, gravity and the move by the speeds
-- (an instance moves only when its new position differs, as the runner's does). CPU time per
-- frame (os.clock), median over 2,000 frames.
local compat = dofile((arg and arg[0] and arg[0]:match("^(.*/)") or "") .. "compat.lua")
local n, frames = 10000, 2000
local instances = {}
for i = 1, n do
  instances[i] = {
    counter = 0, x = 0, y = 0, xprevious = 0, yprevious = 0, hspeed = 0, vspeed = 0, friction = 0,
    gravity = 0, image_index = 0, image_speed = 1,
    step = function(self) self.counter = self.counter + 1 end,
  }
end
local function friction_and_gravity(o)
  o.hspeed, o.vspeed = o.hspeed * (1 - o.friction), o.vspeed * (1 - o.friction) + o.gravity
end
local median = compat.median_frame_us(frames, function()
  local instances, n = instances, n -- registers, as in a loop of the main chunk
  for i = 1, n do
    local o = instances[i]
    o.xprevious, o.yprevious = o.x, o.y
    o.image_index = o.image_index + o.image_speed
  end
  for i = 1, n do
    local o = instances[i]
    o.step(o)
  end
  for i = 1, n do
    local o = instances[i]
    if o.friction ~= 0 or o.gravity ~= 0 then friction_and_gravity(o) end
    local x, y = o.x, o.y
    local nx, ny = x + o.hspeed, y + o.vspeed
    if nx ~= x or ny ~= y then o.x, o.y = nx, ny end
  end
end)
assert(instances[1].counter == frames and instances[1].image_index == frames)
print(string.format("median_cpu_us %.1f", median))
