// The per-frame helpers must inline into the frame loop: a call there costs more
// than the arithmetic, and the compiler's size limits would otherwise refuse.
#pragma once

#define KV_ALWAYS_INLINE inline __attribute__((always_inline))
