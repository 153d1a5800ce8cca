#include <gtest/gtest.h>
#include <string.h>
#include "engine/connectors.h"

// The listing's box-drawing characters must be these CP932 bytes.
TEST(Connectors, AreFourCp932Bytes)
{
    static const struct { const char *psz; unsigned char ab[4]; } aCase[] = {
        { LIST_CONNECT_MID,  { 0x84, 0xA5, 0x84, 0x9F } },
        { LIST_CONNECT_LAST, { 0x84, 0xA4, 0x84, 0x9F } },
        { LIST_STEP_MID,     { 0x84, 0xA0, 0x20, 0x20 } },
        { LIST_STEP_LAST,    { 0x20, 0x20, 0x20, 0x20 } },
    };
    for (const auto &c : aCase) {
        ASSERT_EQ(strlen(c.psz), (size_t)LIST_STEP_BYTES);
        EXPECT_EQ(memcmp(c.psz, c.ab, 4), 0);
    }
}
