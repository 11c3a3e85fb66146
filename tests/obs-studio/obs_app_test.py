#!/usr/bin/python3
"""The module in the real OBS Studio application.

OBS runs under a private Xvfb with its own configuration folder: a global.ini
that skips the first-run wizard and turns on obs-websocket (loopback, a free
port, no password), a scene collection with one song-request source, and the
module installed into that folder's plug-ins. Through obs-websocket the test
takes screenshots of the source (GetSourceScreenshot) and changes its settings
(SetInputSettings); SIGINT then ends OBS, which saves the collection, and the
saved file must hold the changed settings under the plug-in's keys.

    obs_app_test.py PLUGIN_FOLDER [--screenshot FILE] [--without-json-library]

--screenshot also writes a picture of the whole OBS window with the source in
its preview. --without-json-library installs the module without the
component's JSON library instead: OBS must show start-up message 125 in a
message box on its main window, and still end cleanly when the user closes
its main window. (That case does not use SIGINT: OBS 29.0.2 closes its main
window from inside its SIGINT handler, which crashes or hangs Qt when the
signal lands while a window paints — and a new box makes OBS paint.)
"""
import argparse
import base64
import ctypes
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import websocket

SOURCE = "点歌台"
ORANGE = (255, 144, 0)
YELLOW_OBS = 0xFF00FFFF  # OBS's byte order 0xAABBGGRR: yellow
YELLOW = (255, 255, 0)
REPLAY = '{"t": 1, "user": "小鱼", "message": "点歌 晴天"}\n'


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=[write_end],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.time() + 20
    while time.time() < deadline:
        c = os.read(read_end, 1)
        if not c or c == b"\n":
            break
        number += c
    os.close(read_end)
    if not number:
        xvfb.kill()
        fail("Xvfb gave no display")
    return xvfb, ":" + number.decode()


def write_config(config, port, plugin_folder, without_json=False):
    obs = os.path.join(config, "obs-studio")
    os.makedirs(os.path.join(obs, "basic", "scenes"))
    os.makedirs(os.path.join(obs, "basic", "profiles", "Test"))
    with open(os.path.join(obs, "global.ini"), "w") as f:
        f.write("[General]\nFirstRun=true\nLastVersion=486539266\n"
                "[Basic]\nProfile=Test\nProfileDir=Test\nSceneCollection=Test\nSceneCollectionFile=Test\n"
                "[BasicWindow]\ngeometry=\n"
                "[OBSWebSocket]\nServerEnabled=true\nServerPort=%d\nAuthRequired=false\n"
                "AlertsEnabled=false\nFirstLoad=false\n" % port)
    with open(os.path.join(obs, "basic", "profiles", "Test", "basic.ini"), "w") as f:
        f.write("[General]\nName=Test\n[Video]\nBaseCX=1280\nBaseCY=720\nOutputCX=1280\nOutputCY=720\n"
                "FPSType=0\nFPSCommon=30\n")
    settings = {"room_id": "obs", "order_price": 0, "free_play_mode": False, "lyrics": False,
                "next_info": False, "order_info": False, "fontSize": 48, "backgroundOpacity": 60}
    collection = {
        "name": "Test", "current_scene": "Scene", "current_program_scene": "Scene",
        "scene_order": [{"name": "Scene"}],
        "sources": [
            {"id": "scene", "versioned_id": "scene", "name": "Scene",
             "settings": {"id_counter": 2, "items": [
                 {"name": "backdrop", "id": 1, "visible": True, "pos": {"x": 0.0, "y": 0.0},
                  "scale": {"x": 1.0, "y": 1.0}, "rot": 0.0, "align": 5, "bounds_type": 0},
                 {"name": SOURCE, "id": 2, "visible": True, "pos": {"x": 60.0, "y": 560.0},
                  "scale": {"x": 1.0, "y": 1.0}, "rot": 0.0, "align": 5, "bounds_type": 0}]}},
            {"id": "color_source_v3", "versioned_id": "color_source_v3", "name": "backdrop",
             "settings": {"color": 0xFF503010, "width": 1280, "height": 720}},
            {"id": "mirovan_music_source", "versioned_id": "mirovan_music_source", "name": SOURCE,
             "settings": settings},
        ],
    }
    with open(os.path.join(obs, "basic", "scenes", "Test.json"), "w") as f:
        json.dump(collection, f, ensure_ascii=False)

    # The module, installed as a user installs it, with a replay of its own.
    target = os.path.join(obs, "plugins", "mirovan-music")
    shutil.copytree(plugin_folder, target)
    with open(os.path.join(target, "data", "plugins", "MirovanMusic", "replay", "obs.jsonl"), "w") as f:
        f.write(REPLAY)
    if without_json:
        os.remove(os.path.join(target, "data", "plugins", "MirovanMusic", "Newtonsoft.Json.dll"))
    return os.path.join(obs, "basic", "scenes", "Test.json")


class Client:
    def __init__(self, port, deadline):
        while True:
            try:
                self.ws = websocket.create_connection("ws://127.0.0.1:%d" % port, timeout=10)
                break
            except OSError:
                if time.time() > deadline:
                    fail("obs-websocket did not answer")
                time.sleep(0.1)
        hello = json.loads(self.ws.recv())
        if hello.get("op") != 0:
            fail("no Hello from obs-websocket")
        self.ws.send(json.dumps({"op": 1, "d": {"rpcVersion": 1}}))
        if json.loads(self.ws.recv()).get("op") != 2:
            fail("not identified by obs-websocket")
        self.next_id = 0

    def request(self, kind, data):
        self.next_id += 1
        rid = str(self.next_id)
        self.ws.send(json.dumps({"op": 6, "d": {"requestType": kind, "requestId": rid, "requestData": data}}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("op") == 7 and message["d"].get("requestId") == rid:
                return message["d"]


def pixels(png_bytes, folder, name):
    path = os.path.join(folder, name + ".png")
    with open(path, "wb") as f:
        f.write(png_bytes)
    size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", path], capture_output=True, text=True,
                          check=True).stdout.split()
    raw = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "rgba:-"], capture_output=True,
                         check=True).stdout
    return int(size[0]), int(size[1]), raw


def count_near(image, colour, tolerance=10):
    _, _, raw = image
    count = 0
    for i in range(0, len(raw), 4):
        if raw[i + 3] > 200 and all(abs(raw[i + c] - colour[c]) <= tolerance for c in range(3)):
            count += 1
    return count


def screenshot(client, folder, name):
    answer = client.request("GetSourceScreenshot", {"sourceName": SOURCE, "imageFormat": "png"})
    if not answer["requestStatus"]["result"]:
        fail("GetSourceScreenshot: %s" % answer["requestStatus"])
    data = answer["responseData"]["imageData"]
    return pixels(base64.b64decode(data.split(",", 1)[1]), folder, name)


def message_boxes(display):
    """The names of our message boxes among the X server's windows."""
    tree = subprocess.run(["xwininfo", "-display", display, "-root", "-tree"], capture_output=True,
                          text=True).stdout
    return [line.strip() for line in tree.splitlines() if '"MirovanMusic"' in line]


def end_obs(obs, work=None):
    """SIGINT, as a user's quit; OBS must end by itself, cleanly."""
    obs.send_signal(signal.SIGINT)
    try:
        code = obs.wait(timeout=30)
    except subprocess.TimeoutExpired:
        if work and os.environ.get("MIROVAN_DEBUG_HANG"):
            subprocess.run(["gdb", "-batch", "-p", str(obs.pid), "-ex", "thread apply all bt 12"],
                           stdout=open(os.path.join(work, "stacks.txt"), "w"), stderr=subprocess.STDOUT)
        obs.kill()
        obs.wait()
        fail("OBS did not end within 30 s of SIGINT")
    if code != 0:
        fail("OBS ended with %d" % code)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def main_window(display):
    """The id of OBS's main window (its title begins with "OBS ")."""
    tree = subprocess.run(["xwininfo", "-display", display, "-root", "-tree"], capture_output=True,
                          text=True).stdout
    for line in tree.splitlines():
        parts = line.split(None, 1)
        if len(parts) == 2 and parts[1].startswith('"OBS ') and '("obs" "obs")' in parts[1]:
            return int(parts[0], 16)
    return None


def close_main_window(display):
    """What a window manager sends when the user closes a window: a
    WM_DELETE_WINDOW message, handled in OBS's own event loop."""
    window = wait_for("OBS's main window was not found", lambda: main_window(display), 30)
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        fail("cannot open display %s" % display)
    try:
        event = _Event()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event)):
            fail("the close request could not be sent")
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)


def wait_for_end(obs, what):
    try:
        code = obs.wait(timeout=30)
    except subprocess.TimeoutExpired:
        obs.kill()
        obs.wait()
        fail("OBS did not end within 30 s of %s" % what)
    if code != 0:
        fail("OBS ended with %d" % code)


def take_picture(display, work, path):
    time.sleep(1.5)  # the window has drawn its last frames; only for the picture
    shot = os.path.join(work, "screen.png")
    subprocess.run(["/usr/bin/import", "-display", display, "-window", "root", shot], check=True)
    subprocess.run(["/usr/bin/convert", shot, "-trim", "+repage", path], check=True)


def wait_for(what, condition, timeout):
    deadline = time.time() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.time() > deadline:
            fail(what)
        time.sleep(0.2)


def private_network():
    """obs-websocket listens on every interface and has no setting for the
    address: the test runs in a network namespace of its own, where only
    loopback exists, whenever the machine lets it make one (root)."""
    if os.environ.get("MIROVAN_PRIVATE_NETWORK"):
        return
    probe = subprocess.run(["unshare", "--net", "true"], capture_output=True)
    if probe.returncode != 0:
        print("note: no private network namespace; obs-websocket listens on every interface", flush=True)
        return
    script = 'ip link set lo up && MIROVAN_PRIVATE_NETWORK=1 exec /usr/bin/python3 "$0" "$@"'
    os.execvp("unshare", ["unshare", "--net", "sh", "-c", script, os.path.abspath(__file__)] + sys.argv[1:])


def main():
    private_network()
    parser = argparse.ArgumentParser()
    parser.add_argument("plugin_folder")
    parser.add_argument("--screenshot")
    parser.add_argument("--without-json-library", action="store_true")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="mirovan-obs-app-")
    xvfb, display = start_xvfb()
    obs = None
    try:
        port = free_port()
        saved = write_config(os.path.join(work, "config"), port, args.plugin_folder, args.without_json_library)
        env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   MONO_DEBUG="no-gdb-backtrace", MONO_CRASH_NOFILE="1", MIROVAN_TIME_SCALE="4",
                   LIBGL_ALWAYS_SOFTWARE="1", QT_QPA_PLATFORM="xcb")
        log = open(os.path.join(work, "obs.log"), "w")
        obs = subprocess.Popen(["obs", "--multi", "--disable-missing-files-check", "--verbose"], env=env,
                               cwd=work, stdout=log, stderr=subprocess.STDOUT)
        client = Client(port, time.time() + 60)

        if args.without_json_library:
            boxes = wait_for("no message box on OBS's main window",
                             lambda: message_boxes(display), 30)
            print("message box: %s" % boxes, flush=True)
            if args.screenshot:
                take_picture(display, work, args.screenshot)
            with open(os.path.join(work, "obs.log")) as f:
                if "message box: 错误码125" not in f.read():
                    fail("message 125 is not in OBS's log")
            close_main_window(display)
            wait_for_end(obs, "its main window closed")
            obs = None
            print("1 passed, 0 failed")
            return

        # The component's line: the request played, the text colour shows.
        first = wait_for("the source never showed its line",
                         lambda: (lambda s: s if count_near(s, ORANGE) > 300 else None)(
                             screenshot(client, work, "source")), 30)
        print("source %dx%d, %d text pixels" % (first[0], first[1], count_near(first, ORANGE)), flush=True)

        answer = client.request("SetInputSettings",
                                {"inputName": SOURCE, "inputSettings": {"color": YELLOW_OBS}, "overlay": True})
        if not answer["requestStatus"]["result"]:
            fail("SetInputSettings: %s" % answer["requestStatus"])
        wait_for("the new colour never showed",
                 lambda: (lambda s: count_near(s, YELLOW) > 300 and count_near(s, ORANGE) == 0)(
                     screenshot(client, work, "changed")), 15)
        print("the new colour shows", flush=True)

        if args.screenshot:
            take_picture(display, work, args.screenshot)

        end_obs(obs, work)
        obs = None

        with open(saved) as f:
            collection = json.load(f)
        ours = [s for s in collection["sources"] if s.get("name") == SOURCE]
        if not ours:
            fail("the saved collection lost the source")
        settings = ours[0]["settings"]
        expected = {"color": YELLOW_OBS, "room_id": "obs", "fontSize": 48, "backgroundOpacity": 60}
        for key, value in expected.items():
            if settings.get(key) != value:
                fail("saved %s is %r, not %r" % (key, settings.get(key), value))
        if not settings.get("baseSizeCX", 0) > 100:
            fail("no base size saved: %r" % settings.get("baseSizeCX"))
        with open(os.path.join(work, "obs.log")) as f:
            text = f.read()
        if "[mirovan-music]" not in text:
            fail("the module wrote nothing to OBS's log")
        if args.screenshot:
            # OBS again on the saved collection, with the source's properties
            # open beside it (closing OBS would then ask about them: killed).
            obs = subprocess.Popen(["obs", "--multi", "--disable-missing-files-check"], env=env, cwd=work,
                                   stdout=log, stderr=subprocess.STDOUT)
            client = Client(port, time.time() + 60)
            wait_for("the saved colour never showed",
                     lambda: count_near(screenshot(client, work, "again"), YELLOW) > 300, 30)
            client.request("OpenInputPropertiesDialog", {"inputName": SOURCE})
            stem, extension = os.path.splitext(args.screenshot)
            take_picture(display, work, stem + "-properties" + extension)
        print("1 passed, 0 failed")
    finally:
        if obs is not None:
            obs.kill()
            obs.wait()
        xvfb.terminate()
        xvfb.wait()
        if os.environ.get("MIROVAN_KEEP_TEST_FOLDER") is None:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept " + work)


if __name__ == "__main__":
    main()
