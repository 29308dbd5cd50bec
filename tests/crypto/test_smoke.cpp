/*
 * Minimal check that Base64-encoding three bytes gives the expected four characters.
 */
#include <gtest/gtest.h>

#include "crypto/base64.h"
TEST(Smoke, Base64) { EXPECT_EQ(NCrypto::sBase64Encode("abc"), "YWJj"); }
