// Where the display component shows a movie: the placement of the movie
// picture over the presented board.
#pragma once

#include "graphics/GlimmerSheet.h"
#include "platform/Display.h"

namespace kestrel {

// The movie picture's rectangle in presentation pixels for `movieRect` (board
// pixels) over `displayRect`: doubled in position and size when the
// presentation is 640 pixels wide, else taken as it is. Sides beyond
// kMaxMovieSide pixels are cut to it; an inverted rectangle becomes empty.
platform::PresentRect MovieWindowRect(const TRect& displayRect, const TRect& movieRect);

}  // namespace kestrel
