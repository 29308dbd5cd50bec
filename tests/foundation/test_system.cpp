/*
 * Checks NSystem's clocks, thread ids, error texts, language codes, machine seed and UUIDs, and
 * NRequestId's 64-bit ids. The request-id fixture clears the test clock and the host services
 * after each test, because both are set through free functions and would otherwise carry into
 * later tests. From high bits to low, an id holds a 20-bit seed, the low 6 tick bits, a 6-bit
 * counter, 28 time bits and the high 4 tick bits.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

#include "fakehost.h"
#include "foundation/requestid.h"
#include "foundation/system.h"
#include "hostbridge/hostbridge.h"

TEST(System, ClocksAndThreadIds) {
  const std::uint64_t n1 = NSystem::TickCountMs();
  const std::uint64_t n2 = NSystem::TickCountMs();
  EXPECT_LE(n1, n2);
  const std::int64_t nStart = NSystem::ProcessStartTimeUtc();
  const std::int64_t nNow = static_cast<std::int64_t>(std::time(nullptr));
  EXPECT_LE(nStart, nNow);
  EXPECT_GT(nStart, nNow - 3600);  // this test process started moments ago
  std::uint64_t nOther = 0;
  // The id is read on a second thread and compared with this thread's id; it must differ and be
  // non-zero.
  std::thread([&] { nOther = NSystem::CurrentThreadId(); }).join();
  EXPECT_NE(nOther, NSystem::CurrentThreadId());
  EXPECT_NE(nOther, 0u);
}

TEST(System, ErrorTextsLanguagesAndRandom) {
  EXPECT_EQ(NSystem::SystemErrorText(ECONNRESET), "Connection reset by peer");
  // An unknown error number gives empty text.
  EXPECT_EQ(NSystem::SystemErrorText(987654), "");
  struct {
    std::uint32_t nId;
    const char* pszIso;
  } const cases[] = {{0x040C, "fr"}, {0x0409, "en"}, {0x0807, "de"}, {0x0C0A, "es"}, {0x0410, "it"},
                     {0x0413, "nl"}, {0x0816, "pt"}, {0x0000, ""},   {0x03FF, ""}};
  for (const auto& c : cases) EXPECT_EQ(NSystem::LanguageCode(c.nId), c.pszIso) << c.nId;
  // The seed fits in 20 bits, the width SetSeed keeps, and it is stable between calls.
  EXPECT_LT(NSystem::MachineSeed(), 1u << 20);
  EXPECT_EQ(NSystem::MachineSeed(), NSystem::MachineSeed());
  const std::string sUuid = NSystem::NewUuid();
  ASSERT_EQ(sUuid.size(), 36u);
  EXPECT_EQ(sUuid[8], '-');
  // Position 14 is the version digit of a random, version 4 UUID.
  EXPECT_EQ(sUuid[14], '4');
  EXPECT_NE(sUuid, NSystem::NewUuid());
}

namespace {

struct SRequestIdFixture : ::testing::Test {
  void TearDown() override {
    NRequestId::ClearClockForTesting();
    NHostBridge::SetHostServices(nullptr);
  }
};

}  // namespace

TEST_F(SRequestIdFixture, BitLayout) {
  NRequestId::SetSeed(0xABCDE);
  // Worked numbers: time 0x12345678 keeps its low 28 bits, 0x2345678, and tick 0x3FF splits into
  // 0x3F (low 6 bits) and 0xF (high 4).
  NRequestId::SetClockForTesting(0x12345678, 0x3FF, 0x2A);
  const std::uint64_t n = NRequestId::NewRequestId();
  EXPECT_EQ(n >> 44, 0xABCDEu);                 // seed
  EXPECT_EQ((n >> 38) & 63, 0x3Fu);             // tick bits 0-5
  EXPECT_EQ((n >> 32) & 63, 0x2Au);             // counter
  EXPECT_EQ((n >> 4) & 0xFFFFFFF, 0x2345678u);  // time bits 0-27
  EXPECT_EQ(n & 15, 0xFu);                      // tick bits 6-9
  NRequestId::SetSeed(0x123456);                // only 20 bits are kept
  EXPECT_EQ(NRequestId::nSeed(), 0x23456u);
}

TEST_F(SRequestIdFixture, CounterWithoutHostThenFromHost) {
  // With -1 as the counter, consecutive ids in the same millisecond step the counter by one,
  // modulo 64.
  NRequestId::SetClockForTesting(1000, 5, -1);
  const std::uint64_t a = NRequestId::NewRequestId();
  const std::uint64_t b = NRequestId::NewRequestId();
  EXPECT_EQ((((a >> 32) & 63) + 1) % 64, (b >> 32) & 63);  // same millisecond, next counter
  CFakeHost host;
  NHostBridge::SetHostServices(&host);
  // Once a host is set the counter comes from it; the fake host supplies 0x1FF and then 0x200.
  EXPECT_EQ((NRequestId::NewRequestId() >> 32) & 63, 0x3Fu);  // low 6 bits of 0x1FF
  EXPECT_EQ((NRequestId::NewRequestId() >> 32) & 63, 0x00u);  // 0x200
}

TEST_F(SRequestIdFixture, IdsAreDistinctAcrossThreads) {
  std::set<std::uint64_t> ids;
  std::mutex m;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        std::uint64_t n = NRequestId::NewRequestId();
        std::lock_guard<std::mutex> lock(m);
        ids.insert(n);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ids.size(), 40u);  // 40 counter values in a row never repeat (the counter has 64)
}
