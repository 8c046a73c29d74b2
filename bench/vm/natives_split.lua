-- Splitting lines at a separator, empty fields included (a plain find
-- loop: Lua has no split of its own).
local function split(text, sep)
    local parts = {}
    local start = 1
    while true do
        local at = string.find(text, sep, start, true)
        if not at then
            parts[#parts + 1] = string.sub(text, start)
            return parts
        end
        parts[#parts + 1] = string.sub(text, start, at - 1)
        start = at + 1
    end
end
local lines = {"a,bb,,ccc,dddd", "one,two,three", ",lead,trail,", "single"}
local fields = 0
local bytes = 0
for i = 0, 199999 do
    local parts = split(lines[i % 4 + 1], ",")
    fields = fields + #parts
    for _, p in ipairs(parts) do
        bytes = bytes + #p
    end
end
print("split " .. fields .. " " .. bytes)
