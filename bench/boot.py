#!/usr/bin/env python3
"""Boot to first drawn frame of the release runtime, from loose files and from
archives packed with devira, for content/minimal and a generated folder of
200 scripts (gen_boot_scripts.py). Each run is `velmora --headless --frames 1
--fixed-dt 0.016`: start-up, the window and graphics, sound, the scene's
start (compiling Boot.mossy, or loading the compiled bundle from the
archive), one update and one drawn frame, then shutdown. The time is the
whole process, measured from outside, so it is an upper bound of boot to
first frame. Prints the best and the median of RUNS runs per case and
whether the archive cases meet the 300 ms bar.

Usage: bench/boot.py [BIN_DIR] [RUNS]   (default build-release/bin, 15 runs)"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BAR_MS = 300
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def run(command, **kwargs):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)


def pack(bin_dir, folder, archives):
    """Compiles the folder's Boot.mossy into the bundle and packs it as
    ARCHIVES/Velmora.devira1, as the content build does."""
    os.makedirs(archives, exist_ok=True)
    bundle = os.path.join(archives, "Velmora.moss")
    run([os.path.join(bin_dir, "mossy"), "compile", "Boot.mossy", "-o", bundle], cwd=os.path.join(folder, "Scripts"))
    target = os.path.join(archives, "Velmora.devira1")
    run([os.path.join(bin_dir, "devira"), "pack", target, bundle, "--guid", "boot-bench"])
    os.remove(bundle)
    return os.path.join(archives, "Velmora")


def time_boot(bin_dir, data_home, runs, game_dir=None, pack_files=None):
    prefs_dir = os.path.join(data_home, "Hollow Lantern", "Velmora")
    env = dict(os.environ, XDG_DATA_HOME=data_home, SDL_VIDEODRIVER="offscreen")
    command = [os.path.join(bin_dir, "velmora"), "--headless", "--frames", "1", "--fixed-dt", "0.016"]
    if game_dir:
        command += ["--game-dir", game_dir]
    times = []
    for _ in range(runs + 1):
        shutil.rmtree(data_home, ignore_errors=True)
        os.makedirs(prefs_dir)
        if pack_files:
            with open(os.path.join(prefs_dir, "Prefs.json"), "w") as prefs:
                prefs.write(f'packFiles: "{pack_files}"\r\n')
        # The first run also shows that the scripts ran: _main printed.
        checked = command + ["--print-stdout"] if not times else command
        start = time.perf_counter()
        result = subprocess.run(checked, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        elapsed = (time.perf_counter() - start) * 1000
        if result.returncode != 0 or (not times and not result.stdout.strip()):
            sys.exit(f"boot failed ({result.returncode}): {result.stderr.decode(errors='replace')[-400:]}")
        times.append(elapsed)
    # The first run warms the disk cache and the driver's shader cache.
    return times[1:]


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return
    bin_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-release", "bin"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    work = tempfile.mkdtemp(prefix="velmora-boot-")
    try:
        generated = os.path.join(work, "generated")
        run([sys.executable, os.path.join(HERE, "gen_boot_scripts.py"), generated, "200"])
        minimal = os.path.join(ROOT, "content", "minimal")
        cases = [
            ("minimal, loose files", dict(game_dir=minimal)),
            ("minimal, archive", dict(pack_files=pack(bin_dir, minimal, os.path.join(work, "minimal-pack")))),
            ("200 scripts, loose files", dict(game_dir=generated)),
            ("200 scripts, archive", dict(pack_files=pack(bin_dir, generated, os.path.join(work, "generated-pack")))),
        ]
        data_home = os.path.join(work, "data")
        print(f"{'case':<26} {'best ms':>8} {'median ms':>10}")
        met = True
        for name, options in cases:
            times = time_boot(bin_dir, data_home, runs, **options)
            best, median = min(times), statistics.median(times)
            print(f"{name:<26} {best:8.1f} {median:10.1f}")
            if "archive" in name and median > BAR_MS:
                met = False
        print(f"bar: archive boots at most {BAR_MS} ms (median): {'met' if met else 'NOT met'}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
