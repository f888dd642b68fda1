// The per-frame helpers must inline into the frame loop: a call there costs more
// than the arithmetic, and the compiler's size limits would otherwise refuse.
#pragma once

#include <cfloat>

#define KV_ALWAYS_INLINE inline __attribute__((always_inline))

// The signal path is IEEE double arithmetic; the i686 default (x87) keeps extended
// precision in registers and changes results, so a build without SSE maths stops here.
static_assert(FLT_EVAL_METHOD == 0,
              "build with -msse2 -mfpmath=sse: the frame loop needs double arithmetic");
