#!/usr/bin/python3
"""The streamer's controls in the real OBS Studio application.

One OBS under a private Xvfb (the same set-up as obs_app_test.py), with a
room whose recorded chat queues four requests, a key bound to the skip
hotkey in the profile, and a test-only module (the dock driver) that presses
the dock's buttons from inside OBS with Qt's test API. Through obs-websocket:

- the vendor requests of "mirovan-music": GetState, Skip (the log, the line
  and the next StateChanged event agree), typed errors for an unknown id and
  bad arguments;
- TriggerHotkeyByName for each hotkey, TriggerHotkeyByKeySequence for the
  key saved in the profile;
- the dock: a request picked and moved to the front, another removed, pause
  and resume pressed; what the dock shows follows.

    obs_controls_test.py PLUGIN_FOLDER DOCK_DRIVER_SO [--screenshot FILE] [--old-component DLL]

--bench-requests N (a benchmark, not a test) fills the room with N requests
(a catalogue of N songs, N viewers) while the dock is open and prints how
long the dock's updates took and how responsive OBS's UI thread stayed.

--old-component runs the module with a component from before the controls
(MirovanMusicBLL.dll that answers "Control:" as an unknown command): the line
still shows, the controls answer NotSupported, the dock says why.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import obs_app_test as app  # noqa: E402
from obs_app_test import fail, wait_for  # noqa: E402

VENDOR = "mirovan-music"
DRIVER = "mirovan-dock-driver"
REPLAY = "".join(json.dumps(line, ensure_ascii=False) + "\n" for line in [
    {"t": 0.5, "user": "小鱼", "message": "点歌 晴天"},
    {"t": 0.6, "user": "阿杰", "message": "点歌 夜航"},
    {"t": 0.7, "user": "老王", "message": "点歌 海边的风"},
    {"t": 0.8, "user": "小红", "message": "点歌 Blue Hour"},
    {"t": 0.9, "user": "小林", "message": "点歌 纸飞机"},
    {"t": 1.0, "user": "小周", "message": "点歌 小城的灯"},
    {"t": 1.1, "user": "小吴", "message": "点歌 麦田边"},
])
SKIP_KEY = "OBS_KEY_F9"
VENDORS_EVENTS = 1 << 9


class Client(app.Client):
    """An obs-websocket client that also keeps the vendor events it gets."""

    def __init__(self, port, deadline):
        super().__init__(port, deadline)
        self.events = []

    def identify(self):
        pass

    def request(self, kind, data):
        self.next_id += 1
        rid = str(self.next_id)
        self.ws.send(json.dumps({"op": 6, "d": {"requestType": kind, "requestId": rid, "requestData": data}}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("op") == 5 and message["d"].get("eventType") == "VendorEvent":
                self.events.append(message["d"]["eventData"])
            elif message.get("op") == 7 and message["d"].get("requestId") == rid:
                return message["d"]

    def vendor(self, vendor, kind, data=None):
        request = {"vendorName": vendor, "requestType": kind}
        if data:
            request["requestData"] = data
        answer = self.request("CallVendorRequest", request)
        if not answer["requestStatus"]["result"]:
            fail("%s %s: %s" % (vendor, kind, answer["requestStatus"]))
        return answer["responseData"]["responseData"]

    def state(self):
        answer = self.vendor(VENDOR, "GetState")
        if not answer.get("ok"):
            fail("GetState: %r" % answer)
        return answer["state"]

    def next_state_event(self, condition, what, timeout=15):
        """The first StateChanged event from now on that meets the condition."""
        self.events.clear()
        deadline = time.time() + timeout
        self.ws.settimeout(0.5)
        try:
            while time.time() < deadline:
                for event in self.events:
                    if event.get("vendorName") == VENDOR and event.get("eventType") == "StateChanged" and \
                            condition(event["eventData"]):
                        return event["eventData"]
                self.events.clear()
                try:
                    message = json.loads(self.ws.recv())
                except Exception:
                    continue
                if message.get("op") == 5 and message["d"].get("eventType") == "VendorEvent":
                    self.events.append(message["d"]["eventData"])
        finally:
            self.ws.settimeout(10)
        fail("no StateChanged event: " + what)


def titles(state):
    return [q["title"] for q in state["queue"]]


def playing(state):
    return state["playing"]["title"] if state.get("playing") else None


def log_text(work):
    with open(os.path.join(work, "obs.log"), encoding="utf-8", errors="replace") as f:
        return f.read()


def old_component(client, display, work, obs):
    """A component that knows no controls: nothing else changes."""
    wait_for("the old component's line never showed",
             lambda: app.count_near(app.screenshot(client, work, "old"), app.ORANGE) > 300, 30)
    for kind in ["GetState", "Skip", "Pause"]:
        answer = client.vendor(VENDOR, kind)
        if answer.get("ok") or answer.get("error") != "NotSupported":
            fail("%s with an old component: %r" % (kind, answer))
    if client.vendor(VENDOR, "Remove", {"id": "x"}).get("error") != "BadArguments":
        fail("bad arguments are still bad arguments")
    client.request("TriggerHotkeyByName", {"hotkeyName": "mirovan_music.skip"})
    if not client.vendor(DRIVER, "Show").get("found"):
        fail("the dock was not found")
    read = client.vendor(DRIVER, "Read")
    if "旧版组件" not in read["statusLabel"] or read["skipButton"]["enabled"] or read["rows"]:
        fail("the dock with an old component: %r" % read)
    wait_for("the hotkey's skip did not reach the old component",
             lambda: "the old component does not know Control:skip" in log_text(work), 10)
    app.close_main_window(display)
    app.wait_for_end(obs, "its main window closed")
    print("old component: its line shows, the controls answer NotSupported", flush=True)


def write_bench_room(obs, requests):
    """A catalogue of `requests` songs and a recorded chat that asks for each."""
    folder = os.path.join(obs, "plugins", "mirovan-music", "data", "plugins", "MirovanMusic")
    songs = [{"title": "测试歌曲%04d" % i, "artist": "某歌手", "length": 300} for i in range(requests + 1)]
    with open(os.path.join(folder, "songs.json"), "w") as f:
        json.dump({"songs": songs}, f, ensure_ascii=False)
    with open(os.path.join(folder, "replay", "obs.jsonl"), "w") as f:
        for i in range(requests + 1):
            f.write(json.dumps({"t": 8 + i * 0.005, "user": "观众%04d" % i, "message": "点歌 测试歌曲%04d" % i},
                               ensure_ascii=False) + "\n")


def bench(client, requests):
    if not client.vendor(DRIVER, "Show").get("found"):
        fail("the dock was not found")
    watched = client.vendor(DRIVER, "Watch", {"seconds": 16.0})
    rows = len(client.vendor(DRIVER, "Read")["rows"])
    state = client.state()
    print("%d waiting (%d listed in the dock) after the room filled" % (state["waiting"], rows))
    print("OBS's UI thread over 16 s: %d ticks of a 1 ms timer, longest gap %.1f ms, %d gaps over one 60 Hz frame"
          % (watched["ticks"], watched["longestGapMs"], watched["gapsOverFrame"]))
    print("the dock's longest update: %.2f ms" % watched["longestDockUpdateMs"])
    if rows != min(requests, 1000):
        fail("the dock lists %d requests" % rows)


def write_config(config, port, plugin_folder, driver, old_component=None, bench_requests=0):
    """OBS's configuration: one scene with one song-request source on air,
    obs-websocket on, the module and the dock driver installed."""
    obs = os.path.join(config, "obs-studio")
    os.makedirs(os.path.join(obs, "basic", "scenes"))
    os.makedirs(os.path.join(obs, "basic", "profiles", "Test"))
    with open(os.path.join(obs, "global.ini"), "w") as f:
        # OBS in Chinese: the dock's texts are checked in it.
        f.write("[General]\nLanguage=zh-CN\nFirstRun=true\nLastVersion=486539266\n"
                "[Basic]\nProfile=Test\nProfileDir=Test\nSceneCollection=Test\nSceneCollectionFile=Test\n"
                "[BasicWindow]\ngeometry=\n"
                "[OBSWebSocket]\nServerEnabled=true\nServerPort=%d\nAuthRequired=false\n"
                "AlertsEnabled=false\nFirstLoad=false\n" % port)
    with open(os.path.join(obs, "basic", "profiles", "Test", "basic.ini"), "w") as f:
        f.write("[General]\nName=Test\n[Video]\nBaseCX=1280\nBaseCY=720\nOutputCX=1280\nOutputCY=720\n"
                "FPSType=0\nFPSCommon=30\n")
    settings = {"room_id": "obs", "order_price": 0, "free_play_mode": False, "lyrics": False,
                "next_info": False, "order_info": False, "fontSize": 48, "backgroundOpacity": 60}
    item = lambda name, item_id, x, y: {"name": name, "id": item_id, "visible": True, "pos": {"x": x, "y": y},
                                     "scale": {"x": 1.0, "y": 1.0}, "rot": 0.0, "align": 5, "bounds_type": 0}
    collection = {
        "name": "Test", "current_scene": "Scene", "current_program_scene": "Scene",
        "scene_order": [{"name": "Scene"}],
        "sources": [
            {"id": "scene", "versioned_id": "scene", "name": "Scene",
             "settings": {"id_counter": 2, "items": [item("backdrop", 1, 0.0, 0.0), item(app.SOURCE, 2, 60.0, 560.0)]}},
            {"id": "color_source_v3", "versioned_id": "color_source_v3", "name": "backdrop",
             "settings": {"color": 0xFF503010, "width": 1280, "height": 720}},
            {"id": "mirovan_music_source", "versioned_id": "mirovan_music_source", "name": app.SOURCE,
             "settings": settings},
        ],
    }
    with open(os.path.join(obs, "basic", "scenes", "Test.json"), "w") as f:
        json.dump(collection, f, ensure_ascii=False)
    shutil.copytree(plugin_folder, os.path.join(obs, "plugins", "mirovan-music"))
    with open(os.path.join(obs, "plugins", "mirovan-music", "data", "plugins", "MirovanMusic", "replay",
                           "obs.jsonl"), "w") as f:
        f.write(REPLAY)
    # The skip hotkey's key, where OBS keeps the profile's hotkeys.
    with open(os.path.join(obs, "basic", "profiles", "Test", "basic.ini"), "a") as f:
        f.write("[Hotkeys]\nmirovan_music.skip={\"bindings\":[{\"key\":\"%s\"}]}\n" % SKIP_KEY)
    if bench_requests:
        write_bench_room(obs, bench_requests)
    if old_component:
        shutil.copy(old_component, os.path.join(obs, "plugins", "mirovan-music", "data", "plugins", "MirovanMusic",
                                                "MirovanMusicBLL.dll"))
    target = os.path.join(obs, "plugins", DRIVER, "bin", "64bit")
    os.makedirs(target)
    shutil.copy(driver, os.path.join(target, DRIVER + ".so"))


def private_network():
    """As obs_app_test.py: a network namespace of its own where it can."""
    if os.environ.get("MIROVAN_PRIVATE_NETWORK"):
        return
    if subprocess.run(["unshare", "--net", "true"], capture_output=True).returncode != 0:
        print("note: no private network namespace; obs-websocket listens on every interface", flush=True)
        return
    script = 'ip link set lo up && MIROVAN_PRIVATE_NETWORK=1 exec /usr/bin/python3 "$0" "$@"'
    os.execvp("unshare", ["unshare", "--net", "sh", "-c", script, os.path.abspath(__file__)] + sys.argv[1:])


def main():
    private_network()
    parser = argparse.ArgumentParser()
    parser.add_argument("plugin_folder")
    parser.add_argument("driver")
    parser.add_argument("--screenshot")
    parser.add_argument("--old-component")
    parser.add_argument("--bench-requests", type=int, default=0)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="mirovan-obs-controls-")
    xvfb, display = app.start_xvfb()
    obs = None
    try:
        port = app.free_port()
        write_config(os.path.join(work, "config"), port, args.plugin_folder, args.driver, args.old_component,
                     args.bench_requests)
        # Real time: no song ends while the test runs (the shortest is 150 s).
        env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   MONO_DEBUG="no-gdb-backtrace", MONO_CRASH_NOFILE="1", MIROVAN_TIME_SCALE="1",
                   LIBGL_ALWAYS_SOFTWARE="1", QT_QPA_PLATFORM="xcb", LANG="zh_CN.UTF-8")
        log = open(os.path.join(work, "obs.log"), "w")
        obs = subprocess.Popen(["obs", "--multi", "--disable-missing-files-check", "--verbose"], env=env,
                               cwd=work, stdout=log, stderr=subprocess.STDOUT)
        client = Client(port, time.time() + 60)

        if args.bench_requests:
            bench(client, args.bench_requests)
            app.close_main_window(display)
            app.wait_for_end(obs, "its main window closed")
            obs = None
            return
        if args.old_component:
            old_component(client, display, work, obs)
            obs = None
            print("1 passed, 0 failed")
            return

        # The room's state over obs-websocket.
        state = wait_for("the room never showed its queue",
                         lambda: (lambda s: s if s["running"] and len(s["queue"]) == 6 else None)(client.state()),
                         30)
        if playing(state) != "晴天" or titles(state) != ["夜航", "海边的风", "Blue Hour", "纸飞机", "小城的灯", "麦田边"]:
            fail("unexpected state: %r" % state)
        ids = {q["title"]: q["id"] for q in state["queue"]}
        if len(set(ids.values())) != 6 or state["playing"]["user"] != "小鱼" or state["waiting"] != 6:
            fail("ids, requester or count: %r" % state)
        print("state: %s playing, %s waiting" % (playing(state), titles(state)), flush=True)

        # Typed errors, never a crash.
        for data, kind, error in [({"id": 987654}, "Remove", "UnknownRequest"),
                                  ({"id": "x"}, "Remove", "BadArguments"),
                                  ({}, "MoveToFront", "BadArguments"),
                                  ({"id": ids["夜航"], "what": "everyone"}, "Block", "BadArguments"),
                                  ({"id": 0}, "Block", "BadArguments")]:
            answer = client.vendor(VENDOR, kind, data)
            if answer.get("ok") or answer.get("error") != error or not answer.get("message"):
                fail("%s %r: %r, not %s" % (kind, data, answer, error))
        print("typed errors answered", flush=True)

        # The dock, pressed as a user presses it.
        if not client.vendor(DRIVER, "Show").get("found"):
            fail("the dock was not found")
        shown = wait_for("the dock never showed the queue",
                         lambda: (lambda r: r if [x["title"] for x in r["rows"]] == titles(state) else None)(
                             client.vendor(DRIVER, "Read")), 10)
        if "晴天" not in shown["playingLabel"] or "小鱼" not in shown["playingLabel"]:
            fail("the dock's now playing: %r" % shown["playingLabel"])
        if [x["user"] for x in shown["rows"]] != ["阿杰", "老王", "小红", "小林", "小周", "小吴"]:
            fail("the dock's requesters: %r" % shown["rows"])
        client.vendor(DRIVER, "Click", {"button": "pauseButton"})
        wait_for("the dock's pause did not pause", lambda: client.state()["paused"], 10)
        read = wait_for("the dock did not say paused",
                        lambda: (lambda r: r if r["pauseButton"]["text"] == "恢复点歌" else None)(
                            client.vendor(DRIVER, "Read")), 10)
        if read["statusLabel"] != "点歌已暂停。":
            fail("the dock's status while paused: %r" % read["statusLabel"])
        client.vendor(DRIVER, "Click", {"button": "pauseButton"})
        wait_for("the dock's resume did not resume", lambda: not client.state()["paused"], 10)
        print("dock: pause and resume", flush=True)

        if client.vendor(DRIVER, "Read")["frontButton"]["enabled"]:
            fail("move to front is offered with no request picked")
        if not client.vendor(DRIVER, "Select", {"title": "Blue Hour"}).get("selected"):
            fail("Blue Hour could not be picked in the dock")
        client.vendor(DRIVER, "Click", {"button": "frontButton"})
        wait_for("the dock's move to front did not move",
                 lambda: titles(client.state()) == ["Blue Hour", "夜航", "海边的风", "纸飞机", "小城的灯", "麦田边"], 10)
        if not client.vendor(DRIVER, "Select", {"title": "海边的风"}).get("selected"):
            fail("海边的风 could not be picked in the dock")
        client.vendor(DRIVER, "Click", {"button": "removeButton"})
        wait_for("the dock's remove did not remove",
                 lambda: titles(client.state()) == ["Blue Hour", "夜航", "纸飞机", "小城的灯", "麦田边"], 10)
        wait_for("the dock does not follow the queue",
                 lambda: [x["title"] for x in client.vendor(DRIVER, "Read")["rows"]] ==
                 ["Blue Hour", "夜航", "纸飞机", "小城的灯", "麦田边"],
                 10)
        log = log_text(work)
        for line in ["Command move to the front by 主播 (3): 《Blue Hour》移到了第 1 位.",
                     "Command remove by 主播 (3): 已删除《海边的风》（老王 点的）."]:
            if line not in log:
                fail("the dock's action is not logged as the chat command: " + line)
        answers = [a["text"] for a in client.vendor(DRIVER, "Read")["answers"]]
        if not answers or "海边的风" not in answers[0]:
            fail("the dock's latest answers: %r" % answers)
        print("dock: move to front and remove", flush=True)
        if args.screenshot:
            app.take_picture(display, work, args.screenshot)

        # Skip over obs-websocket: the state event, the log and the line agree.
        before = app.screenshot(client, work, "before-skip")
        answer = client.vendor(VENDOR, "Skip")
        if answer != {"ok": True}:
            fail("Skip: %r" % answer)
        event = client.next_state_event(lambda s: playing(s) == "Blue Hour", "Blue Hour playing after the skip")
        if titles(event) != ["夜航", "纸飞机", "小城的灯", "麦田边"] or event["answers"][-1]["kind"] != "skip":
            fail("after the skip: %r" % event)
        if "晴天" not in event["answers"][-1]["text"]:
            fail("the skip's answer: %r" % event["answers"][-1])
        wait_for("the skip is not in OBS's log",
                 lambda: "Skipped by the streamer: 晴天" in log_text(work), 10)
        wait_for("the line did not change after the skip",
                 lambda: app.screenshot(client, work, "after-skip")[2] != before[2], 10)
        print("vendor skip: event, log and line agree", flush=True)

        # The hotkeys, in OBS's list of hotkeys.
        names = client.request("GetHotkeyList", {})["responseData"]["hotkeys"]
        for name in ["mirovan_music.skip", "mirovan_music.pause_resume"]:
            if name not in names:
                fail("the hotkey %s is not registered" % name)
        client.request("TriggerHotkeyByName", {"hotkeyName": "mirovan_music.pause_resume"})
        client.next_state_event(lambda s: s["paused"], "paused by the hotkey")
        client.request("TriggerHotkeyByName", {"hotkeyName": "mirovan_music.pause_resume"})
        client.next_state_event(lambda s: not s["paused"], "resumed by the hotkey")
        client.request("TriggerHotkeyByName", {"hotkeyName": "mirovan_music.skip"})
        client.next_state_event(lambda s: playing(s) == "夜航", "skipped by the hotkey")
        client.request("TriggerHotkeyByKeySequence", {"keyId": SKIP_KEY})
        state = client.next_state_event(lambda s: playing(s) == "纸飞机", "skipped by the profile's key")
        if titles(state) != ["小城的灯", "麦田边"]:
            fail("after the hotkeys: %r" % state)
        log = log_text(work)
        for line in ["Command pause requests by 主播: 点歌已暂停.", "Command resume requests by 主播: 点歌已恢复.",
                     "Skipped by the streamer: Blue Hour", "Skipped by the streamer: 夜航"]:
            if line not in log:
                fail("not in the log: " + line)
        print("hotkeys: pause, resume, skip, and the profile's key", flush=True)

        # Blocks: the requester over obs-websocket, the song from the dock.
        ids = {q["title"]: q["id"] for q in state["queue"]}
        answer = client.vendor(VENDOR, "Block", {"id": ids["小城的灯"], "what": "requester"})
        if answer != {"ok": True}:
            fail("Block requester: %r" % answer)
        wait_for("the requester's block is not logged as the chat command",
                 lambda: "Command block a viewer by 主播 (小周): 已禁止 小周 点歌." in log_text(work), 10)
        if not client.vendor(DRIVER, "Select", {"title": "麦田边"}).get("selected"):
            fail("麦田边 could not be picked in the dock")
        client.vendor(DRIVER, "Click", {"button": "blockSongButton"})
        wait_for("the dock's song block is not logged as the chat command",
                 lambda: "Command block a song by 主播 (麦田边): 已禁点《麦田边》." in log_text(work), 10)
        print("blocks: the requester over obs-websocket, the song from the dock", flush=True)

        # The dock's clear asks first: "no" keeps the queue, "yes" empties it.
        answer = client.vendor(DRIVER, "Click", {"button": "clearButton", "answer": "no"})
        if not answer.get("asked"):
            fail("the dock's clear did not ask: %r" % answer)
        # A pause after it: a clear sent before would have run before it.
        client.vendor(VENDOR, "Pause")
        paused = client.next_state_event(lambda s: s["paused"], "paused after the clear refused")
        if titles(paused) != ["小城的灯", "麦田边"]:
            fail("the queue was cleared though the answer was no")
        client.vendor(VENDOR, "Resume")
        if not client.vendor(DRIVER, "Click", {"button": "clearButton", "answer": "yes"}).get("asked"):
            fail("the dock's clear did not ask the second time")
        wait_for("the dock's clear did not clear", lambda: client.state()["waiting"] == 0, 10)
        wait_for("the dock's clear is not logged as the chat command",
                 lambda: "Command clear the queue by 主播: 歌单已清空（2 首）." in log_text(work), 10)
        print("dock: clear asks first", flush=True)

        # The source leaves the air: no room runs, and the controls say so.
        item = client.request("GetSceneItemId", {"sceneName": "Scene", "sourceName": app.SOURCE})
        client.request("SetSceneItemEnabled", {"sceneName": "Scene", "sceneItemEnabled": False,
                                               "sceneItemId": item["responseData"]["sceneItemId"]})
        client.next_state_event(lambda s: not s["running"], "the room stopped")
        for kind in ["Skip", "Pause"]:
            answer = client.vendor(VENDOR, kind)
            if answer.get("error") != "NoRoom":
                fail("%s with no room: %r" % (kind, answer))
        wait_for("the dock does not say that no room runs",
                 lambda: "没有在运行的点歌房间" in client.vendor(DRIVER, "Read")["statusLabel"], 10)
        print("no room: NoRoom, and the dock says so", flush=True)

        # Closed as a user closes it: OBS 29.0.2's SIGINT handler closes the
        # window from inside the signal, which brings Qt down when it lands
        # while the dock paints.
        app.close_main_window(display)
        app.wait_for_end(obs, "its main window closed")
        obs = None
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
