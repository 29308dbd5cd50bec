// Socket traces: the lines of an exchange, masked data, a private file.
#include <sys/stat.h>

#include <filesystem>

#include "net/socketconnect.h"
#include "net/sockettrace.h"
#include "tests/net/nettest.h"

namespace NNetDialogue {
namespace {

using NNetTest::CPeers;

TEST(SocketTrace, InsertsAreFormatted) {
  // %n takes the n-th argument. !d! prints it as signed decimal, !x! as hex without a prefix and
  // !I64u! as unsigned 64-bit, so 1 << 40 gives 1099511627776.
  EXPECT_EQ(
      sFormatTraceLine("Connecter(%1, %2!d!)=%3!x! [%4!I64u!]",
                       {std::string("h"), std::int64_t{-8}, std::uint64_t{0x1010}, std::uint64_t{1} << 40}),
      "Connecter(h, -8)=1010 [1099511627776]");
}

TEST(SocketTrace, ExchangeIsTracedWithoutSecrets) {
  NTestSupport::CTempFolder dir;
  STraceSettings trace;
  trace.dwFlags = 0;
  // The trace file is the only entry the temporary folder gets, which the directory scan below
  // relies on.
  trace.sBaseName = dir / "trace";
  trace.sExtension = "txt";
  CSocketConnect s;
  s.StartTrace(trace);
  ASSERT_TRUE(s.bConnecter("127.0.0.1", CPeers::nPort(NNetTest::kPlain)));
  std::string sRequest =
      "GET /small.txt?access_token=T0K HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer T0K\r\n\r\n";
  // 77 is an id that appears in each Start and Stop line as [77|...].
  ASSERT_EQ(s.dwSendValue(sRequest, 77), kIoSuccess);
  std::string sAnswer;
  ASSERT_EQ(s.dwReceiveValue(sAnswer, NNetTest::nHttpComplete, 77), kIoSuccess);
  s.StopTrace();
  // This send comes after StopTrace, so neither it nor the shutdown after it may show up in the
  // log.
  s.dwSendValue(sRequest);  // not traced
  s.bGracefullShutdown();

  std::string sFile;
  for (const auto& e : std::filesystem::directory_iterator(dir.sPath())) sFile = e.path().string();
  ASSERT_FALSE(sFile.empty());
  struct stat st {};
  ASSERT_EQ(stat(sFile.c_str(), &st), 0);
  // The trace file must be readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string sLog = NTestSupport::sReadFile(sFile);
  EXPECT_NE(sLog.find("Connecter(127.0.0.1, " + std::to_string(CPeers::nPort(NNetTest::kPlain)) + ")=1 ["),
            std::string::npos);
  EXPECT_NE(sLog.find("Send Start [77|"), std::string::npos);
  EXPECT_NE(sLog.find("] - datalength=" + std::to_string(sRequest.size())), std::string::npos);
  EXPECT_NE(sLog.find("Send Stop [77|"), std::string::npos);
  EXPECT_NE(sLog.find("- ret=1010"), std::string::npos);
  EXPECT_NE(sLog.find("Receive Start [77|"), std::string::npos);
  EXPECT_NE(sLog.find("Receive Stop [77|"), std::string::npos);
  EXPECT_NE(sLog.find("hello from nginx"), std::string::npos);
  // The token in the query string and the one in the Authorization header must both be masked; the
  // header keeps its name with *** as the value.
  EXPECT_EQ(sLog.find("T0K"), std::string::npos);
  EXPECT_NE(sLog.find("Authorization: ***"), std::string::npos);
  EXPECT_EQ(sLog.find("GracefullShutdown"), std::string::npos);  // tracing was stopped
}

}  // namespace
}  // namespace NNetDialogue
