-- Closures and upvalues: a fresh closure per pass over the pass's value, and
-- one long-lived counter whose captured local every call updates.
local function makeAdder(n)
    return function(x)
        return x + n
    end
end
local function makeCounter()
    local count = 0
    return function()
        count = count + 1
        return count
    end
end
local counter = makeCounter()
local total = 0
for i = 0, 999999 do
    local add = makeAdder(i % 100)
    total = (total + add(i % 997) + counter() % 10) % 1000000
end
print("closures " .. total .. " " .. counter())
