-- An array filled one element at a time: storing at the next index is how
-- Lua appends.
local total = 0
for round = 0, 4 do
    local items = {}
    for i = 0, 399999 do
        items[#items + 1] = i
    end
    total = (total + #items + items[400000] + items[1235]) % 1000000007
end
print("append " .. total)
