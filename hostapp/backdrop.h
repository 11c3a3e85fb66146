// The frame's backdrop, standing in for the picture a streamer's scene
// shows under the overlays: a vertical gradient between two colours.
#pragma once

#include <memory>

#include "host/obsapi.h"

// A texture one pixel wide and `height` tall, `top` at the top row and
// `bottom` at the last, made with the host's graphics; null on failure.
std::unique_ptr<Texture> MakeBackdrop(GraphicsSystem& graphics, UINT height, DWORD top, DWORD bottom);

// The colour a fraction t (0 to 1) of the way from `from` to `to`, each
// channel rounded to nearest.
DWORD BlendColor(DWORD from, DWORD to, double t);
