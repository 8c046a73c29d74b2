-- Method calls through a shared class table that the instances fall back on
-- (a metatable's __index here, a delegate in the script language).
local Counter = {}
Counter.__index = Counter
function Counter:advance()
    self.value = (self.value + self.step) % 1000003
end
function Counter:get()
    return self.value
end
local function newCounter(step)
    return setmetatable({ value = 0, step = step }, Counter)
end
local counters = {}
for i = 1, 16 do
    counters[i] = newCounter(i * 3)
end
for round = 1, 240000 do
    for i = 1, 16 do
        counters[i]:advance()
    end
end
local total = 0
for i = 1, 16 do
    total = total + counters[i]:get()
end
print("methods " .. total)
