// Movie playback of the display component. The movie player is not built
// yet: these are its entry points, to be replaced when it is. Until then no
// movie player is ever ready, and asking to play a movie raises an error
// saying so instead of skipping the movie silently.
#include "graphics/GlimmerDraw.h"

namespace kestrel {

void TGlimmerDraw::CreateMovieGraph() {}

void TGlimmerDraw::ReleaseMovieGraph() {}

void TGlimmerDraw::PlaceMovieWindow() {}

void TGlimmerDraw::PlayMovie(const std::string& fileName, int32_t, int32_t, int32_t, int32_t) {
  if (!UseMovie()) return;
  throw EDirectShowError("Movie playback is not supported yet: " + fileName);
}

}  // namespace kestrel
