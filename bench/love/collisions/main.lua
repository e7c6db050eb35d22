-- The scene of bench_collisions in LOVE without Box2D: 10,000 8 x 8 movers and 100 solid 32 x 32
-- walls in a 2,048-pixel room. Each frame every mover moves by its speed (wrapping), the movers
-- are put into a spatial hash of 64-pixel cells, each mover asks the hash for what overlaps its
-- box, and a mover that overlaps a wall goes back to its previous position and turns round, as
-- the solid pairs of the collision pass do. Prints "ms_per_frame M searches_per_frame S" (median
-- CPU time of 300 frames).
local kMovers, kWalls, kRoom, kCell = 10000, 100, 2048, 64
local frames = 300

local rng = love.math.newRandomGenerator(11)
local movers, walls = {}, {}
for i = 0, kWalls - 1 do
    walls[#walls + 1] = {x = (i % 10) * 200 + 50, y = math.floor(i / 10) * 200 + 50, w = 32, h = 32, wall = true}
end
for _ = 1, kMovers do
    movers[#movers + 1] = {x = rng:random() * (kRoom - 32), y = rng:random() * (kRoom - 32), w = 8, h = 8,
                           hs = rng:random() * 6 - 3, vs = rng:random() * 6 - 3, px = 0, py = 0}
end

local hash = {}
local function key(cx, cy)
    return cy * 4096 + cx
end
local function insert(o)
    for cy = math.floor(o.y / kCell), math.floor((o.y + o.h) / kCell) do
        for cx = math.floor(o.x / kCell), math.floor((o.x + o.w) / kCell) do
            local k = key(cx, cy)
            local cell = hash[k]
            if not cell then
                cell = {}
                hash[k] = cell
            end
            cell[#cell + 1] = o
        end
    end
end

local events, searches = 0, 0
local function frame()
    hash = {}
    for _, w in ipairs(walls) do insert(w) end
    for _, m in ipairs(movers) do
        m.px, m.py = m.x, m.y
        local x, y = m.x + m.hs, m.y + m.vs
        if x < 0 then x = x + kRoom end
        if x >= kRoom then x = x - kRoom end
        if y < 0 then y = y + kRoom end
        if y >= kRoom then y = y - kRoom end
        m.x, m.y = x, y
        insert(m)
    end
    for _, m in ipairs(movers) do
        searches = searches + 1
        local hit = nil
        for cy = math.floor(m.y / kCell), math.floor((m.y + m.h) / kCell) do
            for cx = math.floor(m.x / kCell), math.floor((m.x + m.w) / kCell) do
                local cell = hash[key(cx, cy)]
                if cell then
                    for _, o in ipairs(cell) do
                        if o ~= m and o.x < m.x + m.w and m.x < o.x + o.w and o.y < m.y + m.h and m.y < o.y + o.h
                            and o.wall then
                            hit = o
                        end
                    end
                end
            end
        end
        if hit then
            events = events + 1
            m.x, m.y = m.px, m.py
            m.hs, m.vs = -m.hs, -m.vs
        end
    end
end

function love.run()
    local times = {}
    local s0 = searches
    for i = 1, frames do
        local t0 = os.clock()
        frame()
        times[i] = os.clock() - t0
    end
    table.sort(times)
    print(string.format("ms_per_frame %.3f searches_per_frame %.0f events %d", times[math.floor(frames / 2)] * 1000,
                        (searches - s0) / frames, events))
    return function() return 0 end
end
