-- The operations of bench/library.cpp in Lua (5.4 and LuaJIT: only 5.1 syntax here). Prints
-- "name nanoseconds-per-operation" lines.
local clock = os.clock

local function run(name, reps, body)
  body(math.max(1, math.floor(reps / 10))) -- warm up
  local t0 = clock()
  body(reps)
  local t1 = clock()
  print(string.format("%s %.3f", name, (t1 - t0) * 1e9 / reps))
end

local N = tonumber(arg and arg[1]) or 2000000

-- `string` of an integral number gives its digits; of another number, two decimals.
run("string_of_integer", N, function(n)
  local s
  for i = 0, n - 1 do s = tostring(i) end
  return s
end)

run("string_of_real", N, function(n)
  local s, fmt = nil, string.format
  for i = 0, n - 1 do s = fmt("%.2f", i + 0.25) end
  return s
end)

local parts = {}
local size = 0
while size < 1048576 - 6 do
  parts[#parts + 1] = "lorem ipsum dolor sit amet, "
  size = size + 28
end
local text = table.concat(parts):sub(1, 1048576 - 6) .. "needle"

run("string_copy_long", N, function(n)
  local s, p = nil, 1
  for _ = 1, n do
    s = text:sub(p, p + 99)
    p = (p * 7919 + 13) % 1000000 + 1
  end
  return s
end)

run("string_pos_long", math.floor(N / 1000), function(n)
  local at
  for _ = 1, n do at = text:find("needle", 1, true) end
  return at
end)
