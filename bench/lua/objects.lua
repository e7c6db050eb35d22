-- The allocation and member workloads of bench/objects.cpp in Lua 5.4. Prints
-- "name nanoseconds-per-operation" lines.
-- os.clock is the process's CPU time; Lua's collector runs on the same thread, so for this
-- single-threaded script it matches the wall time that our side reports.
local now = os.clock

local function run(name, reps, per, body)
  body(math.max(1, reps // 10)) -- warm up
  collectgarbage("collect")
  local t0 = now()
  body(reps)
  local t1 = now()
  print(string.format("%s %.3f", name, (t1 - t0) * 1e9 / (reps * per)))
end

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
run("member_read", N // 4, 4, function(n)
  local s = { bench_a = 1, bench_b = 2, bench_c = 3, bench_d = 4 }
  local sum = 0
  for _ = 1, n do sum = sum + s.bench_a + s.bench_b + s.bench_c + s.bench_d end
  return sum
end)

-- Four field writes; per write.
run("member_write", N // 4, 4, function(n)
  local s = { bench_a = 1, bench_b = 2, bench_c = 3, bench_d = 4 }
  local x = 2.5
  for _ = 1, n do
    s.bench_a = x; s.bench_b = x; s.bench_c = x; s.bench_d = x
    x = x + 1
  end
  return s
end)
