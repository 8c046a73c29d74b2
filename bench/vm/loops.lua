-- Counted loops with integer arithmetic: products, remainders, masks, sums.
local sum = 0
for i = 0, 3999 do
    for j = 0, 2999 do
        sum = (sum + (i * j) % 7 + (i | j) % 3) % 1000000
    end
end
print("loops " .. sum)
