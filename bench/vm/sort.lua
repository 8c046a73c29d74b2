-- Sorting with a comparison function: a quicksort written in the script that
-- asks a closure for every comparison, over numbers from a fixed generator.
local n = 200000
local a = {}
local x = 12345
for i = 1, n do
    x = (x * 1103 + 12345) % 65536
    a[i] = x
end
local compares = 0
local function less(p, q)
    compares = compares + 1
    return p < q
end
-- Recurses into the smaller part and loops on the larger one, so the depth
-- stays near log2(n).
local function quicksort(lo, hi)
    while lo < hi do
        local pivot = a[(lo + hi) // 2]
        local i, j = lo, hi
        while i <= j do
            while less(a[i], pivot) do i = i + 1 end
            while less(pivot, a[j]) do j = j - 1 end
            if i <= j then
                a[i], a[j] = a[j], a[i]
                i = i + 1
                j = j - 1
            end
        end
        if j - lo < hi - i then
            quicksort(lo, j)
            lo = i
        else
            quicksort(i, hi)
            hi = j
        end
    end
end
quicksort(1, n)
local sorted = 1
local checksum = 0
for i = 1, n do
    if i > 1 and a[i] < a[i - 1] then sorted = 0 end
    checksum = (checksum + a[i] * ((i - 1) % 7)) % 1000000
end
print("sort " .. sorted .. " " .. a[1] .. " " .. a[n] .. " " .. checksum .. " " .. compares)
