
local n = 3 



shown = n
