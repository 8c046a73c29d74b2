-- Arrays written and read by index: a sieve of primes over a filled array,
-- then the primes stored one after the other into a second array.
local n = 4000000
local sieve = {}
for i = 1, n do
    sieve[i] = 1
end
sieve[1] = 0
local i = 2
while i * i <= n do
    if sieve[i] == 1 then
        for j = i * i, n, i do
            sieve[j] = 0
        end
    end
    i = i + 1
end
local count = 0
for k = 1, n do
    count = count + sieve[k]
end
local primes = {}
local next = 0
for k = 1, n do
    if sieve[k] == 1 then
        next = next + 1
        primes[next] = k
    end
end
local sum = 0
for k = 1, count do
    sum = (sum + primes[k] % 1000) % 1000000
end
print("arrays " .. count .. " " .. primes[count] .. " " .. sum)
