-- The scene of bench_particles in LOVE: N particles of an 8 x 8 disk, born at once over the whole
-- window with speeds of 0 to 0.5 pixels a step in every direction, a gravity of 0.001 pixels a step
-- squared downwards and two colours over their (long) life. Each frame is one update of a sixtieth
-- of a second; the update alone, and the update with the clear, the draw and the present, are
-- timed, fastest of five rounds each. Prints "particles=N update U ms_per_frame frame F ms_per_frame cpu C cpu_ms_per_frame".
local W, H = 1280, 720
local counts = {10000, 100000}
local warmup, measured, rounds = 5, tonumber(os.getenv("FRAMES") or "60"), tonumber(os.getenv("ROUNDS") or "5")
-- ROUNDS=R and FRAMES=F: R rounds of F frames (bench/run_particles.sh runs shorter processes of
-- both sides by turns). PARTICLES=N and FRAMES=F (bench/driver_calls.sh): one count, F frames of one round.
if os.getenv("PARTICLES") then
    counts = {tonumber(os.getenv("PARTICLES"))}
    warmup, measured, rounds = 1, tonumber(os.getenv("FRAMES") or "3"), 1
end
local dt = 1 / 60

local function disk()
    local data = love.image.newImageData(8, 8)
    data:mapPixel(function(x, y)
        local dx, dy = x - 3.5, y - 3.5
        return 1, 1, 1, (dx * dx + dy * dy <= 16) and 1 or 0
    end)
    return love.graphics.newImage(data)
end

local function system(image, n)
    local ps = love.graphics.newParticleSystem(image, n)
    ps:setParticleLifetime(1e6, 1e6)
    ps:setEmissionArea("uniform", W / 2, H / 2)
    ps:setSpeed(0, 30) -- per second: 0 to 0.5 pixels a step
    ps:setSpread(2 * math.pi)
    ps:setLinearAcceleration(0, 3.6, 0, 3.6) -- 0.001 pixels a step squared
    ps:setColors(1, 1, 1, 1, 1, 0.5, 0, 0.5)
    ps:setPosition(W / 2, H / 2)
    ps:emit(n)
    return ps
end

function love.run()
    local image = disk()
    for _, n in ipairs(counts) do
        -- Each round starts from a newly born system, as each round of bench_particles does: the
        -- particles drift and fall out of the window step by step, so a system carried on from
        -- round to round draws fewer pixels in each round than in the one before.
        local ps
        local function fresh()
            if ps then ps:release() end
            ps = system(image, n)
        end
        -- Five rounds of 60 frames, the fastest kept (the machine is shared).
        local update = math.huge
        for _ = 1, rounds do
            fresh()
            for _ = 1, warmup do ps:update(dt) end
            local u0 = love.timer.getTime()
            for _ = 1, measured do ps:update(dt) end
            update = math.min(update, (love.timer.getTime() - u0) * 1000 / measured)
        end
        local function frame()
            ps:update(dt)
            love.graphics.clear(0, 0, 0, 1)
            love.graphics.draw(ps)
            love.graphics.present()
        end
        local wall, cpu = math.huge, math.huge
        for _ = 1, rounds do
            fresh()
            for _ = 1, warmup do frame() end
            local t0, c0 = love.timer.getTime(), os.clock()
            for _ = 1, measured do frame() end
            local t1, c1 = love.timer.getTime(), os.clock()
            wall = math.min(wall, (t1 - t0) * 1000 / measured)
            cpu = math.min(cpu, (c1 - c0) * 1000 / measured)
        end
        io.write(string.format("particles=%d update %.3f ms_per_frame frame %.3f ms_per_frame cpu %.3f cpu_ms_per_frame count=%d\n",
                               n, update, wall, cpu, ps:getCount()))
        io.flush()
        ps:release()
    end
    return function() return 0 end
end
