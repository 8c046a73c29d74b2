-- Pattern matching through the string library: a word followed by digits,
-- searched anywhere in the text.
local words = {"abc123", "no digits", "x9", "42 only", "mixed7up", "", "zz 00"}
local matched = 0
for i = 0, 299999 do
    if string.match(words[i % 7 + 1], "([a-z]+)([0-9]+)") then
        matched = matched + 1
    end
end
print("regex " .. matched)
