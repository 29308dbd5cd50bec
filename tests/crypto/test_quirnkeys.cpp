/*
 * Runs the "keys" command of the quirn command table through its run function, with the arguments
 * a command line would pass. The files that "new" writes are checked three ways: with
 * CCertificate, with the openssl command line, and by reading them back through "show". Argument
 * errors must give kExitUsage, and failures on files or directories must give kExitFailure.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "crypto/certificate.h"
#include "cryptotest.h"
#include "quirn/commands.h"

using namespace NCrypto;
using namespace NCryptoTest;

namespace {
// Looks the command up by name and returns -1 when none is found, so a missing command fails the
// expectations.
int Keys(std::vector<std::string> aArgs) {
  const CQuirnCommand* p = CQuirnCommand::Find("keys");
  if (!p) return -1;
  SQuirnContext ctx;
  ctx.aArgs = std::move(aArgs);
  return p->pfnRun(ctx);
}

// Returns only the permission bits, or -1 when stat fails.
int Mode(const std::string& s) {
  struct stat st {};
  return ::stat(s.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}
}  // namespace

TEST(QuirnKeys, NewMakesThreeKeyPairsWithTheirUsages) {
  std::string sDir = sPath("subscriber");
  ASSERT_EQ(Keys({"new", "--cn", "Zoé Martin", "--out", sDir}), kExitOk);
  struct {
    const char* pszVersion;
    std::uint32_t dwUsage;
    const char* pszOpenSslText;
  } aKinds[] = {
      {"A005", kKeyUsageDigitalSignature | kKeyUsageNonRepudiation, "Digital Signature, Non Repudiation"},
      {"X002", kKeyUsageDigitalSignature, "Digital Signature"},
      {"E002", kKeyUsageKeyEncipherment, "Key Encipherment"},
  };
  for (auto& k : aKinds) {
    std::string sBase = sDir + "/" + k.pszVersion;
    // The .pfx and .pem files for each version must be readable and writable by the owner alone.
    EXPECT_EQ(Mode(sBase + ".pfx"), 0600);
    EXPECT_EQ(Mode(sBase + ".pem"), 0600);
    CCertificate c;
    ASSERT_TRUE(c.bLoadPkcs12(sReadFile(sBase + ".pfx"))) << c.sLastError();
    EXPECT_TRUE(c.bUnlockPrivateKey());
    EXPECT_EQ(c.dwKeyUsage(), k.dwUsage) << k.pszVersion;
    // The non-ASCII common name must survive unchanged in the certificate.
    EXPECT_EQ(c.sSubjectCommonName(), "Zoé Martin");
    // Independent reading of both files.
    EXPECT_EQ(nRun("openssl pkcs12 -in " + sBase +
                   ".pfx -passin pass: -nokeys | openssl x509 -noout -text | "
                   "grep -A1 'Key Usage' | grep -q '" +
                   k.pszOpenSslText + "'"),
              0)
        << k.pszVersion;
    // The .pem file must hold both a private key and a certificate that openssl can read.
    EXPECT_EQ(nRun("openssl pkey -in " + sBase + ".pem -noout && openssl x509 -in " + sBase + ".pem -noout"),
              0);
    EXPECT_EQ(Keys({"show", sBase + ".pfx"}), kExitOk);
    EXPECT_EQ(Keys({"show", sBase + ".pem"}), kExitOk);
  }
  // Existing keys are never replaced.
  std::string sBefore = sReadFile(sDir + "/A005.pfx");
  EXPECT_EQ(Keys({"new", "--cn", "Other", "--out", sDir}), kExitFailure);
  EXPECT_EQ(sReadFile(sDir + "/A005.pfx"), sBefore);
}

TEST(QuirnKeys, UsageAndFailures) {
  // These must give kExitUsage: no subcommand, a missing --out or --cn, --out without a value,
  // --bits 1, and show without a file.
  EXPECT_EQ(Keys({}), kExitUsage);
  EXPECT_EQ(Keys({"new", "--cn", "x"}), kExitUsage);
  EXPECT_EQ(Keys({"new", "--out", "d"}), kExitUsage);
  EXPECT_EQ(Keys({"new", "--cn", "x", "--out"}), kExitUsage);
  EXPECT_EQ(Keys({"new", "--bits", "1", "--cn", "x", "--out", "d"}), kExitUsage);
  EXPECT_EQ(Keys({"show"}), kExitUsage);
  // A missing file, unreadable contents and an output directory whose parent does not exist fail
  // instead.
  EXPECT_EQ(Keys({"show", sPath("does-not-exist.pfx")}), kExitFailure);
  WriteFile(sPath("junk.pem"), "junk");
  EXPECT_EQ(Keys({"show", sPath("junk.pem")}), kExitFailure);
  EXPECT_EQ(Keys({"new", "--cn", "x", "--out", sPath("no/such/parent")}), kExitFailure);
}
