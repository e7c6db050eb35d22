-- The same work as bench_datastructures in Lua: a table as map (100,000 string keys inserted, then
-- looked up), as list (100,000 appends, then iterated), and 100,000 rows of two columns sorted by
-- the first. Prints "name nanoseconds-per-item" lines.
local N = 100000
local clock = os.clock

local keys = {}
for i = 0, N - 1 do keys[#keys + 1] = "key" .. i end

local function per_item(name, reps, fn)
  local best = math.huge
  for _ = 1, reps do
    local t0 = clock()
    local own = fn()
    local t = own or (clock() - t0)
    if t < best then best = t end
  end
  print(name, best * 1e9 / N)
end

per_item("BM_MapInsert", 5, function()
  local m = {}
  for i = 1, N do
    local k = keys[i]
    if m[k] == nil then m[k] = 1 end
  end
end)

local filled = {}
for i = 1, N do filled[keys[i]] = i - 1 end
per_item("BM_MapLookup", 5, function()
  local sum = 0
  for i = 1, N do sum = sum + filled[keys[i]] end
end)

per_item("BM_ListAddIterate", 5, function()
  local l = {}
  for i = 0, N - 1 do l[#l + 1] = i end
  local sum = 0
  for i = 1, #l do sum = sum + l[i] end
end)

local rows = {}
per_item("BM_GridSort", 3, function()
  local seed = 12345
  for y = 1, N do
    seed = (seed * 1664525 + 1013904223) % 4294967296
    rows[y] = {seed % 1000000, y - 1}
  end
  local t0 = clock()
  table.sort(rows, function(a, b) return a[1] < b[1] end)
  -- only the sort is timed, as on the runner's side
  local t = clock() - t0
  return t
end)
