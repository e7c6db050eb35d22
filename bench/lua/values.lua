-- The operations of bench/values.cpp in Lua 5.4 and LuaJIT. Prints "name nanoseconds-per-operation"
-- lines, timed with the process's CPU clock.
local compat = dofile((arg and arg[0] and arg[0]:match("^(.*/)") or "") .. "compat.lua")
local idiv = compat.idiv

local function run(name, reps, body)
  compat.run(name, reps, 1, body)
end

local N = tonumber(arg and arg[1]) or 20000000

run("copy_number", N, function(n)
  local a, b = 1.5, 0
  for _ = 1, n do b = a; a = b end
  return a
end)

run("copy_string", N, function(n)
  local a, c, t = "some text", "other text", ""
  for _ = 1, n do t = a; t = c end
  return t
end)

run("arith_add", N, function(n)
  local x, y = 1, 0.5
  for _ = 1, n do x = x + y; x = x - y end
  return x
end)

run("arith_mul_div", N, function(n)
  local x, y, z = 3, 1.25, 1.25
  for _ = 1, n do x = x * y / z end
  return x
end)

-- Wrapping 32-bit addition in each engine's own operators.
run("arith_int", N, compat.native([[
  return function(n)
    local x, y = 1, 3
    for _ = 1, n do x = (x + y) & 0xFFFFFFFF end
    return x
  end]], [[
  local band = bit.band
  return function(n)
    local x, y = 1, 3
    for _ = 1, n do x = band(x + y, 0xFFFFFFFF) end
    return x
  end]]))

run("compare_lt", N, function(n)
  local a, b, c = 1, 2, 0
  for _ = 1, n do if a < b then c = c + 1 end end
  return c
end)

run("compare_eq", N, function(n)
  local a, b, c = 2, 2, 0
  for _ = 1, n do if a == b then c = c + 1 end end
  return c
end)

run("concat_loop", idiv(N, 50), function(n)
  local rounds = idiv(n, 1000)
  for _ = 1, rounds do
    local s = ""
    for _ = 1, 1000 do s = s .. "x" end
  end
end)

run("array_write_growth", idiv(N, 10), function(n)
  local rounds = idiv(n, 1000)
  for _ = 1, rounds do
    local a = {}
    for i = 1, 1000 do a[i] = i end
  end
end)

run("format_number", idiv(N, 10), function(n)
  local x, w = 2.5, 123456
  local s
  for _ = 1, n do s = tostring(x); s = tostring(w) end
  return s
end)
