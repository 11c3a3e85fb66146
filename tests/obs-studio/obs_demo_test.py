#!/usr/bin/python3
"""mirovan-obs-demo's frames begin with the scene shown: the first frame has
the backdrop and both song-request lines, never an empty (black) frame.

    obs_demo_test.py DEMO_BINARY PLUGIN_FOLDER SCENE_XCONFIG SCENE_TO_OBS
"""
import os
import shutil
import subprocess
import sys
import tempfile


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def rgba(path):
    size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", path], capture_output=True, text=True,
                          check=True).stdout.split()
    raw = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "rgba:-"], capture_output=True,
                         check=True).stdout
    return int(size[0]), int(size[1]), raw


def main():
    demo, plugin, xconfig, convert = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="mirovan-obs-demo-")
    try:
        scene = subprocess.run(["/usr/bin/python3", convert, xconfig], capture_output=True, text=True,
                               check=True).stdout
        with open(os.path.join(work, "scene.json"), "w") as f:
            f.write(scene)
        env = dict(os.environ, MONO_DEBUG="no-gdb-backtrace", MONO_CRASH_NOFILE="1", MIROVAN_TIME_SCALE="20")
        run = subprocess.run([demo, os.path.join(work, "scene.json"), plugin, os.path.join(work, "frames"), "1",
                              "5", "1"], env=env, capture_output=True, text=True, timeout=90)
        if run.returncode != 0:
            fail("the demo failed: " + run.stderr[-2000:])
        first = os.path.join(work, "frames", "frame-000000.png")
        if not os.path.exists(first):
            fail("no first frame")
        width, height, raw = rgba(first)
        black = sum(1 for i in range(0, len(raw), 4) if raw[i] < 8 and raw[i + 1] < 8 and raw[i + 2] < 8)
        if black > width * height // 2:
            fail("the first frame is black (%d of %d pixels)" % (black, width * height))
        # The backdrop and something else: the lines.
        colours = {bytes(raw[i:i + 3]) for i in range(0, len(raw), 4 * 7)}
        if len(colours) < 8:
            fail("the first frame shows no lines (%d colours)" % len(colours))
        print("first frame %dx%d: %d colours, %d black pixels" % (width, height, len(colours), black))
        print("1 passed, 0 failed")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
