#!/usr/bin/python3
"""The stand-in host's scene file as the OBS demo's scene: each source's data
element becomes OBS settings of the song-request source, with the shapes OBS
keeps them in (switches as booleans, colours as 0xAABBGGRR)."""
import json
import re
import sys

SWITCHES = {"bold", "italic", "underline", "outline", "use_free_list", "free_cut", "free_play_mode",
            "is_music_length", "playing_info", "lyrics", "next_info", "order_info"}
COLOURS = {"color", "backgroundColor", "outlineColor"}
TOKEN = re.compile(r'\s*(?:(#[^\n]*)|("(?:[^"\\]|\\.)*")|([{}:])|([^\s{}:"#]+))')


def tokens(text):
    position = 0
    while True:
        match = TOKEN.match(text, position)
        if not match or match.end() == position:
            return
        position = match.end()
        comment, quoted, mark, bare = match.groups()
        if comment:
            continue
        if quoted:
            yield ("text", json.loads(quoted))
        elif mark:
            yield ("mark", mark)
        elif bare:
            yield ("bare", bare)


def parse(stream):
    """An element: {name: value or element} until its closing brace."""
    element = {}
    for kind, value in stream:
        if kind == "mark" and value == "}":
            return element
        name = value
        kind, value = next(stream)
        if value == "{":
            element[name] = parse(stream)
        else:
            kind, value = next(stream)
            element[name] = value if kind == "text" else (float(value) if "." in value or "e" in value
                                                           else int(value))
    return element


def swap_red_blue(argb):
    argb &= 0xFFFFFFFF
    return (argb & 0xFF00FF00) | ((argb >> 16) & 0xFF) | ((argb & 0xFF) << 16)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        scene = parse(tokens(f.read()))["scene"]
    sources = []
    for name, source in scene.get("sources", {}).items():
        settings = {}
        for key, value in source.get("data", {}).items():
            if key in SWITCHES:
                value = bool(value)
            elif key in COLOURS:
                value = swap_red_blue(value)
            settings[key] = value
        sources.append({"name": name, "x": source.get("x", 0.0), "y": source.get("y", 0.0), "settings": settings})
    out = {"width": scene.get("width", 1280), "height": scene.get("height", 720),
           "backdrop": swap_red_blue(scene.get("backdropTop", -16777216)), "sources": sources}
    json.dump(out, sys.stdout, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
