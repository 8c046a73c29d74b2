-- String concatenation and interning: keys built from numbers are counted in
-- a table, and one long string is grown a piece at a time.
local counts = {}
local distinct = 0
local keyBytes = 0
for i = 0, 599999 do
    local key = "item" .. (i % 5000) .. "_" .. (i % 7)
    keyBytes = keyBytes + #key
    if counts[key] then
        counts[key] = counts[key] + 1
    else
        counts[key] = 1
        distinct = distinct + 1
    end
end
local text = ""
for i = 1, 3000 do
    text = text .. (i % 10)
end
local same = 0
for i = 0, 34999 do
    if counts["item" .. (i % 5000) .. "_" .. (i % 7)] == 18 then
        same = same + 1
    end
end
print("strings " .. distinct .. " " .. keyBytes .. " " .. #text .. " " .. same)
