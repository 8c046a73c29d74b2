#!/usr/bin/env python3
"""Writes a content folder of COUNT generated scripts for the boot benchmark:
DIR/Scripts/Boot.mossy imports Module001.mossy ... ModuleNNN.mossy, each a
page of the kind of code a game's scripts hold (a table of an object with
verbs, a few functions with loops, strings and arithmetic), and defines a
_main that calls into every module once. Same arguments, same bytes.

Usage: gen_boot_scripts.py DIR [COUNT]   (COUNT defaults to 200)"""
import os
import sys


def module(number):
    name = f"Thing{number:03d}"
    return f"""// Generated module {number}: one object's table and its helpers.
{name} <- {{
    name = "thing {number}"
    counter = 0
    flags = [1, 2, 3, {number}]
    lookAt = function() {{
        return "It is thing {number}, number " + {number}
    }}
    useWith = function(other) {{
        this.counter += 1
        if (other == null) {{
            return 0
        }}
        return this.counter
    }}
}}

function score{number:03d}(rounds) {{
    local total = 0
    for (local i = 0; i < rounds; i += 1) {{
        total += (i * {number}) % 7
    }}
    return total
}}

function describe{number:03d}(table) {{
    local text = ""
    foreach (key, value in table) {{
        text = text + key + " "
    }}
    return text
}}

function touch{number:03d}() {{
    local result = score{number:03d}(3)
    {name}.useWith({name})
    return result + {name}.counter
}}
"""


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        sys.exit(0 if len(sys.argv) == 2 else 2)
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) == 3 else 200
    scripts = os.path.join(folder, "Scripts")
    os.makedirs(scripts, exist_ok=True)
    boot = ["// Generated boot script: imports every module, touches each once.\n"]
    for number in range(1, count):
        with open(os.path.join(scripts, f"Module{number:03d}.mossy"), "w") as out:
            out.write(module(number))
        boot.append(f'import("Module{number:03d}.mossy")\n')
    boot.append("\nfunction _main() {\n    local sum = 0\n")
    for number in range(1, count):
        boot.append(f"    sum += touch{number:03d}()\n")
    boot.append('    print("booted ", sum)\n}\n')
    with open(os.path.join(scripts, "Boot.mossy"), "w") as out:
        out.writelines(boot)


if __name__ == "__main__":
    main()
