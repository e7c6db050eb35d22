-- The scene of bench_text in LOVE: DejaVu Sans at 16 pixels, 250 paragraphs wrapped at 300 pixels
-- to four lines each (1,000 lines) a frame, cleared and presented; then the width of a
-- 100-character string. Prints "text ms_per_frame", the draw calls of a frame and the window's
-- size, and "width ns_per_call".
local W, H = 1280, 720
local paragraph = "Read chapter four of the biology book, answer the questions on page 81 and bring the " ..
                  "lab notes by Friday morning."
local hundred = "Assignment 17: write a two-page essay on the causes of the first world war, due next " ..
                "Monday at nine."
local font
local warmup, measured = 5, 60

-- The frame capture shared by the scenes, from the folder above this one (read through Lua's io:
-- LOVE's own loader reads only the scene's folder).
local captureNextFrame = dofile(love.filesystem.getSource() .. "/../capture.lua")

local function draw()
    love.graphics.clear(32 / 255, 32 / 255, 32 / 255, 1)
    for i = 0, 249 do
        love.graphics.printf(paragraph, (i % 4) * 320, (math.floor(i / 4) * 11) % (H - 80), 300, "left")
    end
end
-- With QF_BENCH_MARKS set, the frame's marks of bench_text (see bench/text.cpp): writes of 4093,
-- 4094 and 4095 bytes to /dev/null at the frame's start, after its draws and after its present.
local marks = os.getenv("QF_BENCH_MARKS") and assert(io.open("/dev/null", "wb"))
if marks then marks:setvbuf("no") end
local markBytes = {string.rep("m", 4093), string.rep("m", 4094), string.rep("m", 4095)}
local function mark(phase)
    if marks then marks:write(markBytes[phase]) end
end
local function frame()
    mark(1)
    draw()
    mark(2)
    love.graphics.present()
    mark(3)
end

function love.run()
    -- LOVE reads only its own folders: the font file comes in through Lua's io.
    local file = assert(io.open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb"))
    local bytes = file:read("*a")
    file:close()
    font = love.graphics.newFont(love.filesystem.newFileData(bytes, "DejaVuSans.ttf"), 16)
    love.graphics.setFont(font)
    local _, lines = font:getWrap(paragraph, 300)
    for _ = 1, warmup do frame() end
    local t0 = love.timer.getTime()
    for _ = 1, measured do frame() end
    local t1 = love.timer.getTime()
    -- The counts are of the frame so far: present starts them again, so one more frame is drawn
    -- and read before its present.
    draw()
    local stats = love.graphics.getStats()
    captureNextFrame("text")
    love.graphics.present()
    local w, h = love.graphics.getDimensions()
    io.write(string.format("text lines=%d %.3f ms_per_frame drawcalls=%d window=%dx%d\n", #lines * 250,
                           (t1 - t0) * 1000 / measured, stats.drawcalls, w, h))
    local n, w = 200000, 0
    t0 = love.timer.getTime()
    for _ = 1, n do w = font:getWidth(hundred) end
    t1 = love.timer.getTime()
    io.write(string.format("width=%d %.1f ns_per_call\n", w, (t1 - t0) * 1e9 / n))
    io.flush()
    return function() return 0 end
end
