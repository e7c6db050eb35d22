-- What the peer scripts share, written so that Lua 5.4 and LuaJIT both run them (Lua 5.1 syntax:
-- no "//" and no "&"). Loaded with dofile from the script's own folder; returns a table.
local compat = {}

-- Integer division of two non-negative integers (Lua 5.4: a // b).
function compat.idiv(a, b)
  return math.floor(a / b)
end

compat.engine = jit and ("luajit" .. (jit.status() and "" or " -joff")) or _VERSION

-- A chunk in the running engine's own syntax: the Lua 5.4 text when the engine has the integer
-- operators, else the LuaJIT text (bit library). Both return the same function.
local loader = loadstring or load
function compat.native(source54, sourceJit)
  return assert(loader(bit and sourceJit or source54))()
end

-- The clock both sides measure: CPU time of the process (C clock()).
compat.clock = os.clock

-- Runs body(n) once on a tenth of the work to warm up, then times body(reps); prints
-- "name nanoseconds-per-operation" with per operations in each repetition. QF_BENCH_ONLY=name
-- runs that operation alone (for a profiler), QF_BENCH_SCALE=k each one k times as long.
local only, scale = os.getenv("QF_BENCH_ONLY"), tonumber(os.getenv("QF_BENCH_SCALE") or "1")
function compat.run(name, reps, per, body)
  if only and only ~= name then return end
  reps = math.floor(reps * scale)
  body(math.max(1, compat.idiv(reps, 10)))
  collectgarbage("collect")
  local t0 = compat.clock()
  body(reps)
  local t1 = compat.clock()
  print(string.format("%s %.3f", name, (t1 - t0) * 1e9 / (reps * per)))
end

-- Runs frame() the given number of times, timing each call; returns the median in microseconds.
function compat.median_frame_us(frames, frame)
  local times = {}
  for f = 1, frames do
    local t0 = compat.clock()
    frame()
    times[f] = (compat.clock() - t0) * 1e6
  end
  table.sort(times)
  return times[compat.idiv(frames, 2) + 1]
end

return compat
