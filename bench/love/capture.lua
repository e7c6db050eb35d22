-- Shared by the LOVE scenes: with QF_BENCH_FRAME_OUT naming a folder, the next frame's picture is
-- written there as "<name>.rgba" (a line "RGBA <w> <h>", then bytes R, G, B, A, rows top first),
-- for the comparison with ours. Returns the function that asks for it.
local frameOut = os.getenv("QF_BENCH_FRAME_OUT")
return function(name)
    if not frameOut or frameOut == "" then return end
    love.graphics.captureScreenshot(function(data)
        local file = assert(io.open(frameOut .. "/" .. name .. ".rgba", "wb"))
        file:write(string.format("RGBA %d %d\n", data:getWidth(), data:getHeight()))
        file:write(data:getString())
        file:close()
    end)
end
