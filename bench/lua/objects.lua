-- The allocation and member workloads of bench/objects.cpp in Lua 5.4 and LuaJIT. Prints
-- "name nanoseconds-per-operation" lines, timed with the process's CPU clock (our side measures
-- the process's CPU clock too, the collector thread's work included).
local compat = dofile((arg and arg[0] and arg[0]:match("^(.*/)") or "") .. "compat.lua")
local run, idiv = compat.run, compat.idiv

local N = tonumber(arg and arg[1]) or 20000000

-- 1,000,000 tables of four number fields created and dropped, then the full collection that
-- frees them; per table.
run("struct_alloc_drop", 5, 1000000, function(rounds)
  for _ = 1, rounds do
    for i = 1, 1000000 do
      local s = { bench_a = i, bench_b = i + 1, bench_c = i + 2, bench_d = i + 3 }
    end
    collectgarbage("collect")
  end
end)

-- Four field reads; per read.
run("member_read", idiv(N, 4), 4, function(n)
  local s = { bench_a = 1, bench_b = 2, bench_c = 3, bench_d = 4 }
  local sum = 0
  for _ = 1, n do sum = sum + s.bench_a + s.bench_b + s.bench_c + s.bench_d end
  return sum
end)

-- Four field writes; per write.
run("member_write", idiv(N, 4), 4, function(n)
  local s = { bench_a = 1, bench_b = 2, bench_c = 3, bench_d = 4 }
  local x = 2.5
  for _ = 1, n do
    s.bench_a = x; s.bench_b = x; s.bench_c = x; s.bench_d = x
    x = x + 1
  end
  return s
end)
