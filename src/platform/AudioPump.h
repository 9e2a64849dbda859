// The main thread's hook for audio housekeeping (fades, completion notices):
// the audio layer installs it, the display's frame wait runs it.
#pragma once

#include <functional>

namespace kestrel::platform {

// Installs the function that PumpAudio runs; an empty function removes it.
void SetAudioPump(std::function<void()> pump);
// Runs the installed audio housekeeping, if any. Call it from the main thread
// on every pass of the frame wait; it is cheap when nothing is due.
void PumpAudio();

}  // namespace kestrel::platform
