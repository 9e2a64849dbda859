# The standard headers precompiled into each engine library with KESTREL_PCH:
# those most engine sources include.  Only the standard library belongs here
# (no SDL, FFmpeg or other library headers, which game code must not see).
# Every source still includes what it uses, so the build does not depend on
# this list.
set(KESTREL_ENGINE_PCH_HEADERS
  <algorithm>
  <array>
  <cmath>
  <cstddef>
  <cstdint>
  <cstdio>
  <cstring>
  <functional>
  <limits>
  <memory>
  <mutex>
  <stdexcept>
  <string>
  <utility>
  <vector>
)
