-- Sorting tables with a key function by exchanging neighbours, the
-- algorithm the Mossy native uses, written in Lua.
local function keysort(items, key)
    local n = #items
    while n > 1 do
        local last = 0
        for i = 2, n do
            if key(items[i - 1]) > key(items[i]) then
                items[i - 1], items[i] = items[i], items[i - 1]
                last = i - 1
            end
        end
        n = last
    end
end
local seed = 1
local checksum = 0
for round = 0, 59 do
    local items = {}
    for i = 1, 120 do
        seed = (seed * 75 + 74) % 65537
        items[#items + 1] = { v = seed }
    end
    keysort(items, function(t) return t.v end)
    checksum = (checksum + items[1].v + items[61].v * 3 + items[120].v * 7) % 1000000
end
print("keysort " .. checksum)
