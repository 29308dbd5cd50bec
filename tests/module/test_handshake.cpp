#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/standinhost.h"
#include "hostbridge/hostbridge.h"
#include "module/entry.h"
#include "module/entryhandshake.h"

namespace {

constexpr unsigned char kCanary = 0xCD;

// A record of nSize bytes at the start of a larger canary-filled buffer, so
// that any write past the host's allocation shows.
struct SRecordBuffer {
  std::vector<unsigned char> ab = std::vector<unsigned char>(400, kCanary);
  explicit SRecordBuffer(std::uint32_t nSize, std::uint32_t nHost = 11, std::uint32_t nRequired = 11) {
    Put(0, nSize);
    if (nSize >= 8) Put(4, nHost);
    if (nSize >= 16) Put(12, nRequired);
  }
  void Put(std::size_t nOffset, std::uint32_t n) { std::memcpy(ab.data() + nOffset, &n, 4); }
  std::uint32_t Get(std::size_t nOffset) const {
    std::uint32_t n;
    std::memcpy(&n, ab.data() + nOffset, 4);
    return n;
  }
  SModuleStatus* p() { return reinterpret_cast<SModuleStatus*>(ab.data()); }
  bool bUntouchedFrom(std::size_t nOffset) const {
    for (std::size_t i = nOffset; i < ab.size(); ++i)
      if (ab[i] != kCanary) return false;
    return true;
  }
  std::string sMessage() const { return reinterpret_cast<const char*>(ab.data() + 32); }
};

const std::vector<std::uint32_t> kRegistration = {100, 107, 84, 93, 98, 32, 26, 26};

struct SLoaded {
  NHost::CStandInHost host;
  InterfModule* pModule = nullptr;
  explicit SLoaded(SModuleStatus* pStatus, NHost::SStandInHostConfig config = {}) : host(std::move(config)) {
    pModule = NModule::pCreateModule(&host, pStatus);
  }
  ~SLoaded() {
    if (pModule) pModule->nRelease();
    NHostBridge::SetHostServices(nullptr);
    NHostBridge::SetFormatters(nullptr, nullptr);
  }
};

}  // namespace

TEST(Handshake, AcceptedSizeIsTheSmallerSize) {
  SRecordBuffer r(300);
  SLoaded m(r.p());
  ASSERT_NE(m.pModule, nullptr);
  EXPECT_EQ(r.Get(16), 152u);
  EXPECT_EQ(r.Get(20), 11u);
  EXPECT_EQ(r.Get(28), static_cast<std::uint32_t>(kCanary * 0x01010101u));  // no error written
  EXPECT_TRUE(r.bUntouchedFrom(152));
}

TEST(Handshake, ShortRecordIsNotOverrun) {
  SRecordBuffer r(40, 11, 12);
  SLoaded m(r.p());
  EXPECT_EQ(r.Get(16), 40u);
  EXPECT_EQ(r.Get(20), 11u);
  EXPECT_EQ(r.Get(28), kVersionErrorCode);
  EXPECT_EQ(r.sMessage(), "Version");  // 8 bytes of room, NUL included
  EXPECT_TRUE(r.bUntouchedFrom(40));
}

TEST(Handshake, RecordsTooShortForTheErrorFields) {
  SRecordBuffer r(30, 11, 12);
  NModule::WriteAcceptance(r.p());
  NModule::WriteVersionFailure(r.p(), NModule::kModuleTooOld);
  EXPECT_EQ(r.Get(16), 30u);
  EXPECT_EQ(r.Get(20), 11u);
  EXPECT_TRUE(r.bUntouchedFrom(24));

  SRecordBuffer r2(32, 11, 12);
  NModule::WriteVersionFailure(r2.p(), NModule::kModuleTooOld);
  EXPECT_EQ(r2.Get(28), kVersionErrorCode);
  EXPECT_TRUE(r2.bUntouchedFrom(32));
}

TEST(Handshake, MessageIsCutToOneHundredCharacters) {
  SRecordBuffer r(152);
  std::string sLong(150, 'x');
  NModule::WriteVersionFailure(r.p(), sLong.c_str());
  EXPECT_EQ(r.sMessage(), std::string(100, 'x'));
  EXPECT_TRUE(r.bUntouchedFrom(133));
}

TEST(Handshake, RequiredModuleVersion11IsAccepted) {
  SRecordBuffer r(152, 11, 11);
  SLoaded m(r.p());
  EXPECT_EQ(r.Get(28), static_cast<std::uint32_t>(kCanary * 0x01010101u));
  EXPECT_EQ(m.host.aCalls(), kRegistration);
}

TEST(Handshake, RequiredModuleVersion12FailsWithoutRegistration) {
  SRecordBuffer r(152, 11, 12);
  SLoaded m(r.p());
  ASSERT_NE(m.pModule, nullptr);  // the object is still returned
  EXPECT_EQ(r.Get(28), kVersionErrorCode);
  EXPECT_EQ(r.sMessage(), "Version du module trop ancienne");
  EXPECT_TRUE(m.host.aCalls().empty());
  EXPECT_EQ(NHostBridge::pHostServices(), nullptr);
}

TEST(Handshake, OldHostIsReportedButRegistered) {
  SRecordBuffer r(152, 3, 11);
  SLoaded m(r.p());
  EXPECT_EQ(r.Get(28), kVersionErrorCode);
  EXPECT_EQ(r.sMessage(), "Version de l'application trop ancienne");
  EXPECT_EQ(m.host.aCalls(), kRegistration);
  EXPECT_TRUE(m.pModule->bSupportsKind(kKindEbics));
}

TEST(Handshake, NoRecord) {
  SLoaded m(nullptr);
  ASSERT_NE(m.pModule, nullptr);
  EXPECT_EQ(m.host.aCalls(), kRegistration);
}

TEST(Registration, FillsTheBridge) {
  SLoaded m(nullptr);
  EXPECT_EQ(NHostBridge::pHostServices(), &m.host);
  EXPECT_EQ(NHostBridge::sHostLabel(), "QUIRN 11.0.0");
  EXPECT_NE(NHostBridge::pfnFormatter(), nullptr);
  EXPECT_EQ(NHostBridge::sMessageText(7002), "Version du module trop ancienne");
}

TEST(Registration, KnownResourcesSkipTheSetup) {
  NHost::SStandInHostConfig config;
  config.bResourcesKnown = true;
  SLoaded m(nullptr, config);
  EXPECT_EQ(m.host.aCalls(), (std::vector<std::uint32_t>{100, 107, 32, 26, 26}));
}
