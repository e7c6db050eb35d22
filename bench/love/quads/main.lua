-- The scene of bench_graphics_quads in LOVE: 64 images of 32 x 32 on one 256 x 256 texture, drawn
-- N times a frame at the same places, cleared and presented; prints "quads=N ms_per_frame".
local W, H = 1280, 720
local image, quads
local counts = {10000, 50000}
local warmup, measured = 5, 60
local lastDrawCalls = 0

-- The frame capture shared by the scenes, from the folder above this one (read through Lua's io:
-- LOVE's own loader reads only the scene's folder).
local captureNextFrame = dofile(love.filesystem.getSource() .. "/../capture.lua")

function love.load()
    local data = love.image.newImageData(256, 256)
    data:mapPixel(function(x, y)
        return x / 255, y / 255, bit.bxor(x, y) / 255, 1
    end)
    image = love.graphics.newImage(data)
    quads = {}
    for i = 0, 63 do
        quads[i] = love.graphics.newQuad((i % 8) * 32, math.floor(i / 8) * 32, 32, 32, 256, 256)
    end
end

local function frame(n)
    love.graphics.clear(32 / 255, 32 / 255, 32 / 255, 1)
    for i = 0, n - 1 do
        local x, y = (i * 37) % (W - 32), (i * 91) % (H - 32)
        love.graphics.draw(image, quads[i % 64], x, y)
    end
    -- The statistics start afresh at each present.
    lastDrawCalls = love.graphics.getStats().drawcalls
    love.graphics.present()
end

function love.run()
    love.load()
    for _, n in ipairs(counts) do
        for _ = 1, warmup do frame(n) end
        -- os.clock is the process's CPU time, the rasterizer's threads included.
        local t0, c0 = love.timer.getTime(), os.clock()
        for _ = 1, measured do frame(n) end
        local t1, c1 = love.timer.getTime(), os.clock()
        io.write(string.format("quads=%d %.3f ms_per_frame %.3f cpu_ms_per_frame drawcalls=%d\n", n,
                               (t1 - t0) * 1000 / measured, (c1 - c0) * 1000 / measured, lastDrawCalls))
        io.flush()
        captureNextFrame("quads" .. n)
        frame(n)
    end
    return function() return 0 end
end
