// The test program's own bitmaps, beside the skin: named once for controls_test.rc and
// the tests. Plain #defines so that the resource compiler reads them too.
#pragma once

#define IDB_TEST_RLE8 9001    // tests/controls/rle8.bmp: 8 bits, run-length encoded
#define IDB_TEST_PLAIN8 9002  // tests/controls/plain8.bmp: 8 bits, uncompressed
