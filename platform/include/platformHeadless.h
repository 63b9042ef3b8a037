// For programs on our platform layer that draw only into framebuffer objects
// and need no display (rezuro-still). Not part of Win32.
#pragma once

// With no display to reach and no SDL_VIDEODRIVER chosen, windows and GL
// contexts come from SDL's offscreen driver from now on, instead of failing.
void platformAllowOffscreenVideo();
