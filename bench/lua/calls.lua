-- The call and by-slot workloads of bench/calls.cpp in Lua 5.4 and LuaJIT. Prints
-- "name nanoseconds-per-operation" lines, timed with the process's CPU clock.
local compat = dofile((arg and arg[0] and arg[0]:match("^(.*/)") or "") .. "compat.lua")
local run = compat.run

local N = tonumber(arg and arg[1]) or 20000000

-- A built-in (a C function of the library) with trivial work.
run("call_builtin", N, 1, function(n)
  local f, r = math.abs, 0
  for _ = 1, n do r = f(-1) end
  return r
end)

-- A script function of two arguments that adds them.
run("call_script", N, 1, function(n)
  local function add(a, b) return a + b end
  local r = 0
  for _ = 1, n do r = add(2, 3) end
  return r
end)

-- The same function called as a method of a table (self passed).
run("call_method", N, 1, function(n)
  local o = { add = function(self, a, b) return a + b end }
  local r = 0
  for _ = 1, n do r = o:add(2, 3) end
  return r
end)

-- One field of a table with 8 fields.
run("read_by_slot", N, 1, function(n)
  local s = { f0 = 0, f1 = 1, f2 = 2, f3 = 3, f4 = 4, f5 = 5, f6 = 6, f7 = 7 }
  local r = 0
  for _ = 1, n do r = s.f5 end
  return r
end)
