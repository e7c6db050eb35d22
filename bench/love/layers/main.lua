-- The scene of bench_layer_frame in LOVE: a 256 x 256 map of 16-pixel tiles from one 256 x 256
-- image, of which the cells under the 1280 x 720 view are drawn (the same rows and columns the
-- runner visits), then 10,000 images of 32 x 32 from the same image in three layers; cleared and
-- presented each frame. Prints "ms_per_frame" and the draw calls LOVE made.
local W, H = 1280, 720
local MAP, TILE, COUNT = 256, 16, 10000
local image, images, tiles
local warmup, measured = 5, 60

function love.load()
    local data = love.image.newImageData(256, 256)
    data:mapPixel(function(x, y)
        return x / 255, y / 255, bit.bxor(x, y) / 255, 1
    end)
    image = love.graphics.newImage(data)
    images, tiles = {}, {}
    for i = 0, 63 do
        images[i] = love.graphics.newQuad((i % 8) * 32, math.floor(i / 8) * 32, 32, 32, 256, 256)
    end
    for t = 1, 64 do
        tiles[t] = love.graphics.newQuad((t % 16) * TILE, math.floor(t / 16) * TILE, TILE, TILE, 256, 256)
    end
end

local function frame()
    love.graphics.clear(0, 0, 0, 1)
    -- The cells that overlap the view, as the runner's culling picks them.
    local cols, rows = math.min(MAP, math.floor((W + TILE) / TILE)), math.min(MAP, math.floor((H + TILE) / TILE))
    for j = 0, rows - 1 do
        for i = 0, cols - 1 do
            local k = j * MAP + i
            love.graphics.draw(image, tiles[1 + k % 64], i * TILE, j * TILE)
        end
    end
    for layer = 0, 2 do
        for i = layer, COUNT - 1, 3 do
            local x, y = (i * 37) % (W - 32), (i * 91) % (H - 32)
            love.graphics.draw(image, images[(100001 + i) % 64], x, y)
        end
    end
    love.graphics.present()
end

function love.run()
    love.load()
    for _ = 1, warmup do frame() end
    local t0 = love.timer.getTime()
    for _ = 1, measured do frame() end
    local t1 = love.timer.getTime()
    local stats = love.graphics.getStats()
    io.write(string.format("layers %.3f ms_per_frame drawcalls=%d\n", (t1 - t0) * 1000 / measured, stats.drawcalls))
    io.flush()
    return function() return 0 end
end
