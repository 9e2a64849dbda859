/*
 * Keeps one process-wide housekeeping function that SetAudioPump replaces and PumpAudio runs when
 * one is set.
 */
#include "platform/AudioPump.h"

#include <utility>

namespace kestrel::platform {

namespace {

std::function<void()>& Pump() {
  static std::function<void()> pump;
  return pump;
}

}  // namespace

void SetAudioPump(std::function<void()> pump) { Pump() = std::move(pump); }

void PumpAudio() {
  if (Pump()) Pump()();
}

}  // namespace kestrel::platform
