-- String building through natives: string.format with widths and
-- precision, then the length of the result.
local total = 0
local names = {"ash", "birch", "cedar", "dogwood"}
for i = 0, 299999 do
    local s = string.format("%05d:%s:%.2f", i % 100000, names[i % 4 + 1], (i % 1000) * 0.5)
    total = (total + #s) % 1000000
end
print("format " .. total)
