#!/usr/bin/python3
"""The module in the real OBS Studio application: a whole evening's stream.

OBS runs under a private Xvfb with its own configuration folder: a global.ini
that skips the first-run wizard and turns on obs-websocket (loopback, a free
port, no password), a scene collection with two scenes — "Scene" holds the
song-request source 点歌台 (a new one: no room yet), "Scene 2" the same source
and a second one, 点歌台2 — and the module installed into that folder's
plug-ins. The component's local ingest endpoint stands in for the live chat.
Through obs-websocket the test, as a streamer would:

- types the room into the source on air (SetInputSettings): the room starts;
- sends requests, changes the colour, and switches between the scenes ten
  times each way, by cut and by fade, sending requests between switches,
  hides one of two sources and uses studio mode: the room never stops or
  starts again, each request is accepted and shown;
- lets the line grow to three times the hint's width: the source's
  screenshot holds it whole and the scene item's size follows;
- sets the font size from outside, opens the properties dialog and closes
  it: the size stays;
- opens the component's form and quits OBS with it open: the form is closed
  as cancelled, OBS ends, and the saved collection holds the settings.

    obs_app_test.py PLUGIN_FOLDER [--screenshot FILE] [--without-json-library]

--screenshot also writes a picture of the whole OBS window with the source in
its preview, and one of its properties. --without-json-library installs the
module without the component's JSON library instead: OBS must show one
message box on its main window, naming the missing file, and still end
cleanly when the user closes its main window. (OBS is ended by closing its
main window, as a user does: OBS 29.0.2 closes its main window from inside its
SIGINT handler, which crashes or hangs Qt when the signal lands while a window
paints.)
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
import urllib.request

import websocket

SOURCE = "点歌台"
SECOND = "点歌台2"
ROOM = "live"
TOKEN = "0123456789abcdef0123456789abcdef"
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


def item(name, item_id, y):
    return {"name": name, "id": item_id, "visible": True, "pos": {"x": 20.0, "y": y},
            "scale": {"x": 1.0, "y": 1.0}, "rot": 0.0, "align": 5, "bounds_type": 0}


def write_config(config, port, ingest_port, plugin_folder, without_json=False):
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
    # The component's own settings: the local ingest, as a chat tool feeds it.
    component = os.path.join(config, "MirovanMusic")
    os.makedirs(component)
    with open(os.path.join(component, "settings.json"), "w") as f:
        json.dump({"ingest_enabled": True, "ingest_port": ingest_port, "ingest_token": TOKEN}, f)
    # A new source: no room yet, the whole line (playing, lyric, next, answers).
    first = {"order_price": 0, "free_play_mode": False, "backgroundOpacity": 60}
    second = {"room_id": ROOM, "order_price": 0, "free_play_mode": False, "fontSize": 28,
              "lyrics": False, "next_info": False, "order_info": False}
    collection = {
        "name": "Test", "current_scene": "Scene", "current_program_scene": "Scene",
        "scene_order": [{"name": "Scene"}, {"name": "Scene 2"}],
        "sources": [
            {"id": "scene", "versioned_id": "scene", "name": "Scene",
             "settings": {"id_counter": 2, "items": [item("backdrop", 1, 0.0), item(SOURCE, 2, 560.0)]}},
            {"id": "scene", "versioned_id": "scene", "name": "Scene 2",
             "settings": {"id_counter": 3, "items": [item("backdrop", 1, 0.0), item(SOURCE, 2, 560.0),
                                                     item(SECOND, 3, 40.0)]}},
            {"id": "color_source_v3", "versioned_id": "color_source_v3", "name": "backdrop",
             "settings": {"color": 0xFF503010, "width": 1280, "height": 720}},
            {"id": "mirovan_music_source", "versioned_id": "mirovan_music_source", "name": SOURCE,
             "settings": first},
            {"id": "mirovan_music_source", "versioned_id": "mirovan_music_source", "name": SECOND,
             "settings": second},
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


def ok(client, kind, data):
    answer = client.request(kind, data)
    if not answer["requestStatus"]["result"]:
        fail("%s: %s" % (kind, answer["requestStatus"]))
    return answer.get("responseData", {})


def chat(ingest_port, user, message):
    """One chat line through the component's local ingest; its decision."""
    body = json.dumps({"user": user, "message": message}).encode()
    request = urllib.request.Request("http://127.0.0.1:%d/chat" % ingest_port, body,
                                     {"Authorization": "Bearer " + TOKEN})
    try:
        with urllib.request.urlopen(request, timeout=20) as response:
            return [json.loads(line) for line in response.read().splitlines() if line.strip()]
    except OSError as e:
        fail("the room's chat did not take %r from %s: %s" % (message, user, e))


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


def bounds_near(image, colour, tolerance=10):
    """(left, top, right, bottom) of the pixels near `colour`; None if none."""
    width, _, raw = image
    box = None
    for i in range(0, len(raw), 4):
        if raw[i + 3] > 200 and all(abs(raw[i + c] - colour[c]) <= tolerance for c in range(3)):
            x, y = (i // 4) % width, (i // 4) // width
            box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x),
                                                    max(box[3], y))
    return box


def screenshot(client, folder, name, source=SOURCE):
    answer = client.request("GetSourceScreenshot", {"sourceName": source, "imageFormat": "png"})
    if not answer["requestStatus"]["result"]:
        fail("GetSourceScreenshot: %s" % answer["requestStatus"])
    data = answer["responseData"]["imageData"]
    return pixels(base64.b64decode(data.split(",", 1)[1]), folder, name)


def windows(display, title_part):
    """The X server's windows whose title holds `title_part`: (id, line)."""
    tree = subprocess.run(["xwininfo", "-display", display, "-root", "-tree"], capture_output=True,
                          text=True).stdout
    found = []
    for line in tree.splitlines():
        parts = line.split(None, 1)
        if len(parts) == 2 and title_part in parts[1]:
            found.append((int(parts[0], 16), line.strip()))
    return found


def message_boxes(display):
    """Our message boxes among the X server's windows."""
    return [line for _, line in windows(display, '"MirovanMusic"')]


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
    """What a window manager sends when the user closes OBS's main window."""
    close_window(display, wait_for("OBS's main window was not found", lambda: main_window(display), 30))


def close_window(display, window):
    """What a window manager sends when the user closes a window: a
    WM_DELETE_WINDOW message, handled in the window's own event loop."""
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


def log_text(work):
    with open(os.path.join(work, "obs.log"), errors="replace") as f:
        return f.read()


def item_size(client, scene, source):
    item_id = ok(client, "GetSceneItemId", {"sceneName": scene, "sourceName": source})["sceneItemId"]
    transform = ok(client, "GetSceneItemTransform", {"sceneName": scene, "sceneItemId": item_id})
    return transform["sceneItemTransform"]["sourceWidth"], transform["sceneItemTransform"]["sourceHeight"]


def settings_of(client, source=SOURCE):
    return ok(client, "GetInputSettings", {"inputName": source})["inputSettings"]


def wait_log(work, text, timeout, start=0):
    return wait_for("the log never said %r" % text, lambda: text in log_text(work)[start:], timeout)


def without_json_library(args, work, display, obs):
    wait_for("no message box on OBS's main window", lambda: message_boxes(display), 30)
    time.sleep(1.5)  # a second box would be there by now
    boxes = message_boxes(display)
    print("message boxes: %s" % boxes, flush=True)
    if len(boxes) != 1:
        fail("%d message boxes, not one" % len(boxes))
    if args.screenshot:
        take_picture(display, work, args.screenshot)
    text = log_text(work)
    if "message box: 错误码125" not in text:
        fail("message 125 is not in OBS's log")
    shown = [line for line in text.splitlines() if "message box shown:" in line]
    if len(shown) != 1 or "错误码125" not in text[text.index("message box shown:"):]:
        fail("the box shown is not message 125: %r" % shown)
    if "Newtonsoft.Json.dll" not in text[text.index("message box shown:"):]:
        fail("the box does not name the missing file")
    close_main_window(display)
    wait_for_end(obs, "its main window closed")


def evening(args, work, display, obs, client, ingest_port, saved):
    # A new source on air without a room: the component says so.
    wait_log(work, "no room number is set", 30)
    hint_width, hint_height = item_size(client, "Scene", SOURCE)
    print("the hint's size: %dx%d" % (hint_width, hint_height), flush=True)

    # The room typed in while on air starts at once.
    mark = len(log_text(work))
    started = time.time()
    ok(client, "SetInputSettings", {"inputName": SOURCE, "inputSettings": {"room_id": ROOM}, "overlay": True})
    wait_log(work, "Song requests started for room " + ROOM, 10, mark)
    print("the room started %.2f s after SetInputSettings" % (time.time() - started), flush=True)
    # The room opens its ingest just after it says it started.
    wait_log(work, "Ingest: listening on http://127.0.0.1:%d" % ingest_port, 10, mark)

    # The first request: the line shows it in the text colour.
    if not chat(ingest_port, "小鱼", "点歌 晴天")[0].get("accepted"):
        fail("the first request was not accepted")
    first = wait_for("the source never showed its line",
                     lambda: (lambda shot: shot if count_near(shot, ORANGE) > 300 else None)(
                         screenshot(client, work, "source")), 30)
    print("source %dx%d, %d text pixels" % (first[0], first[1], count_near(first, ORANGE)), flush=True)

    ok(client, "SetInputSettings", {"inputName": SOURCE, "inputSettings": {"color": YELLOW_OBS}, "overlay": True})
    wait_for("the new colour never showed",
             lambda: (lambda shot: count_near(shot, YELLOW) > 300 and count_near(shot, ORANGE) == 0)(
                 screenshot(client, work, "changed")), 15)
    print("the new colour shows", flush=True)
    if args.screenshot:
        take_picture(display, work, args.screenshot)

    # Ten switches each way, by cut and by fade; requests between them.
    ok(client, "SetCurrentSceneTransitionDuration", {"transitionDuration": 250})
    mark = len(log_text(work))
    requests = {4: ("阿杰", "点歌 夜航"), 11: ("老王", "点歌 海边的风"), 17: ("小美", "点歌 小城的灯")}
    for i in range(20):
        ok(client, "SetCurrentSceneTransition", {"transitionName": "Cut" if i % 4 < 2 else "Fade"})
        ok(client, "SetCurrentProgramScene", {"sceneName": "Scene 2" if i % 2 == 0 else "Scene"})
        time.sleep(0.4)
        if i in requests:
            before = screenshot(client, work, "before-%d" % i)
            user, message = requests[i]
            answer = chat(ingest_port, user, message)
            if not answer or not answer[0].get("accepted"):
                fail("the request by %s between switches was not accepted: %r" % (user, answer))
            # The line answers it ("√ 阿杰 点歌《夜航》…"): other pixels.
            wait_for("the request by %s never showed" % user,
                     lambda: screenshot(client, work, "after-%d" % i) != before, 10)
    # On "Scene 2" now: its first source hidden and shown again, the second
    # stays on air.
    item_id = ok(client, "GetSceneItemId", {"sceneName": "Scene 2", "sourceName": SOURCE})["sceneItemId"]
    for enabled in (False, True):
        ok(client, "SetSceneItemEnabled", {"sceneName": "Scene 2", "sceneItemId": item_id,
                                           "sceneItemEnabled": enabled})
        time.sleep(0.4)
    # Studio mode: a scene in the preview, then taken to the program.
    ok(client, "SetStudioModeEnabled", {"studioModeEnabled": True})
    for scene in ("Scene", "Scene 2", "Scene"):
        ok(client, "SetCurrentPreviewScene", {"sceneName": scene})
        time.sleep(0.3)
        ok(client, "TriggerStudioModeTransition", {})
        time.sleep(0.5)
    ok(client, "SetStudioModeEnabled", {"studioModeEnabled": False})
    text = log_text(work)[mark:]
    if "Song requests stopped" in text:
        fail("a scene switch stopped the room")
    if "Song requests started" in text:
        fail("a scene switch started the room again")
    print("20 switches, one of two hidden, studio mode: the room kept running, 3 requests accepted and shown",
          flush=True)

    # The line is far wider than the hint now: the scene item's size grew
    # with it, and the source's screenshot holds the whole line.
    wide = wait_for("the line never grew to three times the hint's width",
                    lambda: (lambda w: w if w[0] > 3 * hint_width else None)(item_size(client, "Scene", SOURCE)),
                    20)
    shot = screenshot(client, work, "wide")
    box = bounds_near(shot, YELLOW)
    print("the line: item %dx%d, screenshot %dx%d, text %r" % (wide[0], wide[1], shot[0], shot[1], box),
          flush=True)
    if (shot[0], shot[1]) != (int(wide[0]), int(wide[1])):
        fail("the screenshot is %dx%d, the item %dx%d" % (shot[0], shot[1], wide[0], wide[1]))
    if box is None or box[0] > 24 or box[2] < shot[0] - 40:
        fail("the screenshot does not hold the whole line: %r in %d" % (box, shot[0]))

    # A font size set from outside, then the properties dialog opened (and
    # closed again): the size stays, and the dialog has nothing to save.
    ok(client, "SetInputSettings", {"inputName": SOURCE, "inputSettings": {"fontSize": 80}, "overlay": True})
    wait_for("80 px never showed", lambda: item_size(client, "Scene", SOURCE)[1] >= 80, 10)
    ok(client, "OpenInputPropertiesDialog", {"inputName": SOURCE})
    dialog = wait_for("the properties dialog did not open",
                      lambda: [w for w, line in windows(display, "'" + SOURCE + "'")], 15)
    time.sleep(1.0)
    if settings_of(client).get("fontSize") != 80:
        fail("opening the dialog changed the font size to %r" % settings_of(client).get("fontSize"))
    if args.screenshot:
        stem, extension = os.path.splitext(args.screenshot)
        take_picture(display, work, stem + "-properties" + extension)
    close_window(display, dialog[0])
    wait_for("the properties dialog did not close (does it ask to save?)",
             lambda: not windows(display, "'" + SOURCE + "'"), 15)
    if settings_of(client).get("fontSize") != 80:
        fail("the dialog changed the font size")
    print("the dialog keeps the outside font size", flush=True)

    # The component's form open, and OBS quit meanwhile.
    ok(client, "PressInputPropertiesButton", {"inputName": SOURCE, "propertyName": "open_form"})
    wait_for("the component's form did not open", lambda: windows(display, "MirovanTV"), 30)
    client.ws.close()  # obs-websocket would wait for the client to close
    quitting = time.time()
    close_main_window(display)
    wait_for_end(obs, "its main window closed with the form open")
    print("OBS ended %.2f s after the close with the form open" % (time.time() - quitting), flush=True)
    if "the form is closed as cancelled" not in log_text(work):
        fail("the form was not closed as cancelled")
    if "left to end alone" in log_text(work):
        fail("the host thread was left busy")

    with open(saved) as f:
        collection = json.load(f)
    ours = [s for s in collection["sources"] if s.get("name") == SOURCE]
    if not ours:
        fail("the saved collection lost the source")
    settings = ours[0]["settings"]
    expected = {"color": YELLOW_OBS, "room_id": ROOM, "fontSize": 80, "backgroundOpacity": 60, "followLine": True}
    for key, value in expected.items():
        if settings.get(key) != value:
            fail("saved %s is %r, not %r" % (key, settings.get(key), value))
    if not settings.get("baseSizeCX", 0) > 100:
        fail("no base size saved: %r" % settings.get("baseSizeCX"))
    if "[mirovan-music]" not in log_text(work):
        fail("the module wrote nothing to OBS's log")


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
        port, ingest_port = free_port(), free_port()
        config = os.path.join(work, "config")
        saved = write_config(config, port, ingest_port, args.plugin_folder, args.without_json_library)
        env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=config, XDG_DATA_HOME=os.path.join(work, "data"),
                   MONO_DEBUG="no-gdb-backtrace", MONO_CRASH_NOFILE="1", MIROVAN_TIME_SCALE="4",
                   LIBGL_ALWAYS_SOFTWARE="1", QT_QPA_PLATFORM="xcb")
        log = open(os.path.join(work, "obs.log"), "w")
        obs = subprocess.Popen(["obs", "--multi", "--disable-missing-files-check", "--verbose"], env=env,
                               cwd=work, stdout=log, stderr=subprocess.STDOUT)
        client = Client(port, time.time() + 60)
        if args.without_json_library:
            without_json_library(args, work, display, obs)
        else:
            evening(args, work, display, obs, client, ingest_port, saved)
        obs = None
        print("1 passed, 0 failed")
    finally:
        if obs is not None:
            if os.environ.get("MIROVAN_DEBUG_HANG"):
                subprocess.run(["gdb", "-batch", "-p", str(obs.pid), "-ex", "thread apply all bt 12"],
                               stdout=open(os.path.join(work, "stacks.txt"), "w"), stderr=subprocess.STDOUT)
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
