-- Table field reads and writes: particles moved and bounced inside a box.
local particles = {}
for i = 1, 64 do
    particles[i] = { x = i, y = (i * 7) % 100, vx = i % 5 + 1, vy = i % 3 + 1, hits = 0 }
end
for step = 1, 60000 do
    for i = 1, 64 do
        local p = particles[i]
        p.x = p.x + p.vx
        p.y = p.y + p.vy
        if p.x > 1000 or p.x < 0 then
            p.vx = -p.vx
            p.hits = p.hits + 1
        end
        if p.y > 1000 or p.y < 0 then
            p.vy = -p.vy
            p.hits = p.hits + 1
        end
    end
end
local hits, sum = 0, 0
for i = 1, 64 do
    hits = hits + particles[i].hits
    sum = sum + particles[i].x + particles[i].y
end
print("fields " .. hits .. " " .. sum)
