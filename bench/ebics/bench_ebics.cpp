// A FUL upload and an FDL download of a 100 MB payment file through the EBICS
// client (H004, segments of 1 MiB) against the bundled bank simulator on
// 127.0.0.1, over plain HTTP and over TLS.
//
// The simulator is Python and slow on such files, so wall time says little
// about the client: each transfer runs in a child process of its own and
// reports that process's CPU time (the client works on the calling thread,
// over the module's own sockets) and its peak resident memory during the
// transfer; a row is three such transfers (median CPU time, highest peak).
// The CPU time is set against a floor measured in the same run:
// zlib (default level) + AES-128-CBC + base64 of the same bytes with zlib and
// OpenSSL directly (base64 decoding + decryption + inflation for the
// download), the median of three runs.
//
// Targets, checked per row: upload client CPU / floor <= 1.2 and peak RSS
// <= 2.0 x the file size (the host's text counts once, as it must stay
// whole); download client CPU / floor <= 0.9 and peak RSS <= 1.5 x the file
// size.
// BENCH_EBICS_MB sets the file size in MB (default 100).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/keygen.h"
#include "ebics/ebicsfactory.h"
#include "ebicsbenchdata.h"
#include "foundation/codepage.h"
#include "tests/support/childprocess.h"
#include "tests/support/scopedhost.h"

namespace {

using NEbicsBench::Crc32;

constexpr double kMB = 1000.0 * 1000.0;
constexpr const char* kPartner = "PARTNER1";
constexpr const char* kUser = "BENCHUSR";
constexpr const char* kStatementFormat = "camt.053.001.02";

std::size_t nFileBytes() {
  const char* psz = std::getenv("BENCH_EBICS_MB");
  double d = psz ? std::atof(psz) : 100.0;
  if (!(d > 0)) d = 100.0;
  return static_cast<std::size_t>(d * kMB);
}

std::string sReadFile(const std::string& sPath) {
  std::ifstream f(sPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool bWriteFile(const std::string& sPath, const std::string& sData) {
  std::filesystem::create_directories(std::filesystem::path(sPath).parent_path());
  std::ofstream f(sPath, std::ios::binary);
  f << sData;
  return static_cast<bool>(f);
}

// One "Vm..." line of /proc/self/status, in kB.
long nStatusKb(const char* pszField) {
  std::ifstream f("/proc/self/status");
  std::string sLine;
  std::size_t n = std::strlen(pszField);
  while (std::getline(f, sLine))
    if (sLine.compare(0, n, pszField) == 0 && sLine.size() > n && sLine[n] == ':')
      return std::atol(sLine.c_str() + n + 1);
  return -1;
}

// Starts the peak resident size again from the current one, so that the
// set-up before a transfer does not count.
bool bResetPeakRss() {
  int fd = ::open("/proc/self/clear_refs", O_WRONLY);
  if (fd < 0) return false;
  bool bOk = ::write(fd, "5", 1) == 1;
  ::close(fd);
  return bOk;
}

// Temporary folder, subscriber keys and TLS files, made once per program.
class CWorkspace {
 public:
  static CWorkspace& Get() {
    static CWorkspace w;
    return w;
  }
  ~CWorkspace() {
    std::error_code ec;
    if (!m_sDir.empty()) std::filesystem::remove_all(m_sDir, ec);
  }
  const std::string& sDir() const { return m_sDir; }
  const std::string& sError() const { return m_sError; }
  std::string sPfx(const char* pszRole) const { return m_sDir + "/keys/" + pszRole + ".pfx"; }
  // CA certificate, server certificate and key for 127.0.0.1 (made on first use).
  bool bTlsFiles(std::string& sCa, std::string& sCert, std::string& sKey);
  // A fresh folder below the workspace.
  std::string sNewFolder(const std::string& sStem) {
    std::string s = m_sDir + "/" + sStem + std::to_string(++m_nFolders);
    std::filesystem::create_directories(s);
    return s;
  }

 private:
  CWorkspace() {
    char buf[] = "/tmp/bench-ebics-XXXXXX";
    if (!::mkdtemp(buf)) {
      m_sError = "no temporary folder";
      return;
    }
    m_sDir = buf;
    struct SRole {
      const char* pszName;
      std::uint32_t dwUsage;
    };
    const SRole aRoles[] = {
        {"signature", NCrypto::kKeyUsageDigitalSignature | NCrypto::kKeyUsageNonRepudiation},
        {"authentication", NCrypto::kKeyUsageDigitalSignature},
        {"encryption", NCrypto::kKeyUsageKeyEncipherment | NCrypto::kKeyUsageDataEncipherment}};
    for (const SRole& role : aRoles) {
      NCrypto::SSelfSignedRequest req;
      req.sCommonName = role.pszName;
      req.sOrganisation = "QUIRN bench";
      req.dwKeyUsage = role.dwUsage;
      NCrypto::CCertificate cert;
      std::string sExported;
      if (!NCrypto::bCreateSelfSigned(req, cert, m_sError) || !cert.bExportPkcs12(sExported, "") ||
          !bWriteFile(sPfx(role.pszName), sExported)) {
        m_sError = "subscriber key " + std::string(role.pszName) + ": " + m_sError;
        return;
      }
    }
  }

  std::string m_sDir, m_sError;
  int m_nFolders = 0;
  bool m_bTlsMade = false;
};

bool CWorkspace::bTlsFiles(std::string& sCa, std::string& sCert, std::string& sKey) {
  std::string sTls = m_sDir + "/tls";
  sCa = sTls + "/ca.pem";
  sCert = sTls + "/server.pem";
  sKey = sTls + "/server.key";
  if (m_bTlsMade) return true;
  std::filesystem::create_directories(sTls);
  bWriteFile(sTls + "/server.ext",
             "basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n"
             "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1\n");
  // The openssl command line, quietly; its output goes to a log file.
  const std::string sLog = " >>'" + sTls + "/openssl.log' 2>&1";
  const std::string aCommands[] = {
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=bench_ebics test CA' -keyout '" + sTls +
          "/ca.key' -out '" + sCa +
          "' -addext 'basicConstraints=critical,CA:TRUE' -addext 'keyUsage=critical,keyCertSign,cRLSign'",
      "openssl req -newkey rsa:2048 -nodes -subj '/CN=127.0.0.1' -keyout '" + sKey + "' -out '" + sTls +
          "/server.csr'",
      "openssl x509 -req -days 2 -in '" + sTls + "/server.csr' -CA '" + sCa + "' -CAkey '" + sTls +
          "/ca.key' -CAcreateserial -extfile '" + sTls + "/server.ext' -out '" + sCert + "'"};
  for (const std::string& sCommand : aCommands) {
    if (std::system((sCommand + sLog).c_str()) != 0) {
      m_sError = "openssl failed, see " + sTls + "/openssl.log";
      return false;
    }
  }
  m_bTlsMade = true;
  return true;
}

// The bank simulator with its own state and data folders; its log goes to a
// file so that the benchmark output stays readable.
class CBankProcess {
 public:
  bool bStart(const std::string& sData, bool bTls, std::string& sError) {
    CWorkspace& w = CWorkspace::Get();
    m_sState = w.sNewFolder("state");
    m_sLog = m_sState + ".log";
    std::vector<std::string> aArgs = {NTestSupport::PythonPath(),
                                      std::string(WS_SOURCE_DIR) + "/tools/sim/ebicsbank/ebicsbank.py",
                                      "--port",
                                      "0",
                                      "--state",
                                      m_sState,
                                      "--data",
                                      sData,
                                      "--segment-size",
                                      "1048576",
                                      "--lax"};
    m_bTls = bTls;
    if (bTls) {
      std::string sCa, sCert, sKey;
      if (!w.bTlsFiles(sCa, sCert, sKey)) {
        sError = w.sError();
        return false;
      }
      aArgs.insert(aArgs.end(), {"--tls-cert", sCert, "--tls-key", sKey});
    }
    int fdLog = ::open(m_sLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int fdSaved = ::dup(STDERR_FILENO);
    if (fdLog >= 0) ::dup2(fdLog, STDERR_FILENO);
    bool bOk = m_server.bStart(aArgs, std::chrono::seconds(60));
    ::dup2(fdSaved, STDERR_FILENO);
    ::close(fdSaved);
    if (fdLog >= 0) ::close(fdLog);
    if (!bOk) sError = "the bank simulator did not start, see " + m_sLog;
    return bOk;
  }
  std::string sUrl() const {
    return std::string(m_bTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_server.nPort()) +
           "/ebics";
  }
  const std::string& sState() const { return m_sState; }

 private:
  NTestSupport::CChildServer m_server;
  std::string m_sState, m_sLog;
  bool m_bTls = false;
};

// What a transfer process sends back to the benchmark.
struct STransferResult {
  bool bOk = false;
  double dCpuSeconds = 0, dWallSeconds = 0;
  long nBaseKb = 0, nPeakKb = 0;
  bool bPeakReset = false;
  std::uint64_t nBytes = 0;  // downloaded size
  std::uint32_t nCrc = 0;    // of the download
  char szTransactionId[80] = {};
  char szError[1024] = {};
};

void SetError(STransferResult& r, const std::string& s) {
  std::snprintf(r.szError, sizeof r.szError, "%s", s.c_str());
}

// The client's side, run in the transfer process: a subscriber set up with
// INI, HIA and HPB, then the one measured order.
void RunClient(bool bUpload, const std::string& sUrl, const std::string& sCaFile, std::size_t nBytes,
               STransferResult& r) {
  NTestSupport::CScopedHost host;
  host.SetSetting("EBICS_TIMEOUT", "1800");  // the simulator takes its time over 100 MB
  if (!sCaFile.empty()) host.SetSetting("EBICS_CAFILE", sCaFile);
  IEBICS* p = NEbics::pCreateEbicsClient(host.pHostObject());
  if (!p) return SetError(r, "no client");
  p->nAddRef();
  CWorkspace& w = CWorkspace::Get();
  p->SetProtocolVersion(4);
  p->SetURL(sUrl.c_str());
  p->SetIdentifiers("SIMBANK", kPartner, kUser);
  CHostVariant vSig(w.sPfx("signature")), vAuth(w.sPfx("authentication")), vEnc(w.sPfx("encryption"));
  p->SetSignatureCertificate(&vSig);
  p->SetAuthenticationCertificate(&vAuth);
  p->SetEncryptionCertificate(&vEnc);
  CHostVariant v;
  if (!p->bExecute_INI(false, &v) || !p->bExecute_HIA(false, &v) || !p->bExecute_HPB(&v))
    return SetError(r, "subscriber set-up: " + v.sErrorMessage());

  std::string sData = bUpload ? NEbicsBench::PaymentFile(nBytes) : std::string();
  ::malloc_trim(0);
  r.bPeakReset = bResetPeakRss();
  r.nBaseKb = nStatusKb("VmRSS");
  const double dCpu0 = NEbicsBench::ProcessCpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  SSystemTime stNone{};
  bool bOk = bUpload ? p->bExecute_FUL("pain.001.001.03", "FR", sData.c_str(), "", &v)
                     : p->bExecute_FDL(kStatementFormat, "", &stNone, &stNone, &v);
  const auto t1 = std::chrono::steady_clock::now();
  r.dCpuSeconds = NEbicsBench::ProcessCpuSeconds() - dCpu0;
  r.dWallSeconds = std::chrono::duration<double>(t1 - t0).count();
  r.nPeakKb = nStatusKb("VmHWM");
  if (!bOk) return SetError(r, (bUpload ? "FUL: " : "FDL: ") + v.sErrorMessage());
  std::string sText = v.sText();
  if (bUpload) {
    std::snprintf(r.szTransactionId, sizeof r.szTransactionId, "%s", sText.c_str());
  } else {
    r.nBytes = sText.size();
    r.nCrc = Crc32(sText);
  }
  r.bOk = true;
}

// Forks the transfer process and waits for its result (bounded in time).
STransferResult RunInChild(bool bUpload, const std::string& sUrl, const std::string& sCaFile,
                           std::size_t nBytes) {
  STransferResult r;
  int fds[2];
  if (::pipe(fds) != 0) {
    SetError(r, "pipe failed");
    return r;
  }
  ::malloc_trim(0);  // the child's resident size starts from ours
  pid_t pid = ::fork();
  if (pid < 0) {
    SetError(r, "fork failed");
    return r;
  }
  if (pid == 0) {
    ::close(fds[0]);
    STransferResult child;
    RunClient(bUpload, sUrl, sCaFile, nBytes, child);
    const char* pb = reinterpret_cast<const char*>(&child);
    for (std::size_t n = 0; n < sizeof child;) {
      ssize_t k = ::write(fds[1], pb + n, sizeof child - n);
      if (k <= 0) break;
      n += static_cast<std::size_t>(k);
    }
    // A forked copy of the benchmark: its static destructors belong to the
    // parent (the workspace's would remove the folder the parent still uses).
    ::_exit(0);
  }
  ::close(fds[1]);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(120 + 30 * (nBytes / 1000000));
  std::size_t nRead = 0;
  char* pb = reinterpret_cast<char*>(&r);
  while (nRead < sizeof r) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd pfd{fds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
    ssize_t k = ::read(fds[0], pb + nRead, sizeof r - nRead);
    if (k <= 0) break;
    nRead += static_cast<std::size_t>(k);
  }
  ::close(fds[0]);
  if (nRead < sizeof r) {
    ::kill(pid, SIGKILL);
    r = STransferResult{};
    SetError(r, "the transfer process gave no result in time");
  }
  ::waitpid(pid, nullptr, 0);
  return r;
}

// The floor is short and the machine is shared: the median of three runs.
template <typename Fn>
double dMedianOfThree(Fn fn) {
  double a[3] = {fn(), fn(), fn()};
  std::sort(a, a + 3);
  return a[1];
}

struct SRow {
  std::string sName;
  bool bUpload = false;
  bool bOk = false;
  bool bPeakReset = false;  // false: the peak includes the set-up before the order
  std::string sError;
  double dBytes = 0, dWall = 0, dClientCpu = 0, dFloorCpu = 0, dPeakMB = 0, dBaseMB = 0;
};
std::vector<SRow> g_aRows;

void ReportRow(benchmark::State& state, SRow row) {
  if (row.bOk) {
    state.SetIterationTime(row.dWall);
    state.SetBytesProcessed(static_cast<std::int64_t>(row.dBytes));
    state.counters["client_cpu_s"] = row.dClientCpu;
    state.counters["floor_cpu_s"] = row.dFloorCpu;
    state.counters["ratio"] = row.dClientCpu / row.dFloorCpu;
    state.counters["peak_rss_MB"] = row.dPeakMB;
    state.counters["rss_per_size"] = row.dPeakMB * kMB / row.dBytes;
  } else {
    state.SetIterationTime(0);
    state.SkipWithError(row.sError.c_str());
  }
  g_aRows.push_back(std::move(row));
}

// Starts the bank on sData; false (with the reason in the row) when it
// cannot start. sCa names the CA file for TLS.
bool bStartBank(CBankProcess& bank, const std::string& sData, bool bTls, SRow& row, std::string& sCa) {
  CWorkspace& w = CWorkspace::Get();
  if (!w.sError().empty() || !bank.bStart(sData, bTls, row.sError)) {
    if (row.sError.empty()) row.sError = w.sError();
    return false;
  }
  std::string sCert, sKey;
  if (bTls) w.bTlsFiles(sCa, sCert, sKey);
  return true;
}

// What the child process measured, into the row.
void TakeTransfer(SRow& row, const STransferResult& r) {
  row.bOk = r.bOk;
  row.sError = r.szError;
  row.dWall = r.dWallSeconds;
  row.bPeakReset = r.bPeakReset;
  row.dClientCpu = r.dCpuSeconds;
  row.dPeakMB = static_cast<double>(r.nPeakKb) * 1024.0 / kMB;
  row.dBaseMB = static_cast<double>(r.nBaseKb) * 1024.0 / kMB;
}

// A transfer's CPU time is a tenth of a second or so and moves by a few
// hundredths from run to run (page faults of 100 MB, a shared machine):
// each transfer runs three times, each against a bank of its own, and the
// row gives the median CPU time and wall time and the highest peak.
constexpr int kRuns = 3;

template <typename Fn>
SRow CombinedRuns(Fn once) {
  std::vector<SRow> aRuns;
  for (int i = 0; i < kRuns; ++i) {
    aRuns.push_back(once());
    if (!aRuns.back().bOk) return aRuns.back();
  }
  auto median = [&](double SRow::*pField) {
    std::vector<double> a;
    for (const SRow& r : aRuns) a.push_back(r.*pField);
    std::sort(a.begin(), a.end());
    return a[a.size() / 2];
  };
  SRow row = aRuns.front();
  row.dClientCpu = median(&SRow::dClientCpu);
  row.dWall = median(&SRow::dWall);
  for (const SRow& r : aRuns) {
    row.dPeakMB = std::max(row.dPeakMB, r.dPeakMB);
    row.dBaseMB = std::max(row.dBaseMB, r.dBaseMB);
    row.bPeakReset = row.bPeakReset && r.bPeakReset;
  }
  return row;
}

SRow UploadOnce(bool bTls, std::size_t nBytes) {
  SRow row;
  row.sName = bTls ? "upload TLS" : "upload plain";
  row.bUpload = true;
  CBankProcess bank;
  std::string sCa;
  if (!bStartBank(bank, CWorkspace::Get().sNewFolder("data"), bTls, row, sCa)) return row;
  STransferResult r = RunInChild(true, bank.sUrl(), sCa, nBytes);
  // Made after the fork: the child's resident size starts without it.
  const std::string sSent = NEbicsBench::PaymentFile(nBytes);
  row.dBytes = static_cast<double>(sSent.size());
  TakeTransfer(row, r);
  if (r.bOk) {
    // The bank must hold what the client was meant to send: UTF-8 on one line.
    std::string sExpected;
    {
      std::string sUtf8 = NText::AnsiToUtf8(sSent);
      sExpected.reserve(sUtf8.size());
      for (char c : sUtf8)
        if (c != '\r' && c != '\n' && c != '\t') sExpected += c;
    }
    std::string sStored = sReadFile(bank.sState() + "/uploads/FUL/" + r.szTransactionId);
    if (sStored != sExpected) {
      row.bOk = false;
      row.sError = "the bank holds other data than was sent (" + std::to_string(sStored.size()) + " of " +
                   std::to_string(sExpected.size()) + " bytes)";
    }
  }
  return row;
}

void BM_Upload(benchmark::State& state) {
  const bool bTls = state.range(0) != 0;
  const std::size_t nBytes = nFileBytes();
  for (auto _ : state) {
    SRow row = CombinedRuns([&] { return UploadOnce(bTls, nBytes); });
    if (row.bOk) {
      const std::string sSent = NEbicsBench::PaymentFile(nBytes);
      row.dFloorCpu = dMedianOfThree([&] { return NEbicsBench::FloorUploadCpu(sSent); });
    }
    ReportRow(state, std::move(row));
  }
}

SRow DownloadOnce(bool bTls, std::size_t nBytes) {
  SRow row;
  row.sName = bTls ? "download TLS" : "download plain";
  std::string sData = CWorkspace::Get().sNewFolder("data");
  std::uint32_t nCrc = 0;
  std::size_t nSize = 0;
  {
    // Freed before the fork: the child's resident size starts from ours.
    std::string sFile = NEbicsBench::StatementFile(nBytes);
    nCrc = Crc32(sFile);
    nSize = sFile.size();
    bWriteFile(sData + "/FDL/" + kStatementFormat + "/statement-1.xml", sFile);
  }
  row.dBytes = static_cast<double>(nSize);
  CBankProcess bank;
  std::string sCa;
  if (!bStartBank(bank, sData, bTls, row, sCa)) return row;
  STransferResult r = RunInChild(false, bank.sUrl(), sCa, nBytes);
  TakeTransfer(row, r);
  if (r.bOk && (r.nBytes != nSize || r.nCrc != nCrc)) {
    row.bOk = false;
    row.sError = "the download differs from the bank's file (" + std::to_string(r.nBytes) + " of " +
                 std::to_string(nSize) + " bytes)";
  }
  return row;
}

void BM_Download(benchmark::State& state) {
  const bool bTls = state.range(0) != 0;
  const std::size_t nBytes = nFileBytes();
  for (auto _ : state) {
    SRow row = CombinedRuns([&] { return DownloadOnce(bTls, nBytes); });
    if (row.bOk) {
      const std::string sFile = NEbicsBench::StatementFile(nBytes);
      row.dFloorCpu = dMedianOfThree([&] { return NEbicsBench::FloorDownloadCpu(sFile); });
    }
    ReportRow(state, std::move(row));
  }
}

BENCHMARK(BM_Upload)->ArgName("tls")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kSecond);
BENCHMARK(BM_Download)
    ->ArgName("tls")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// What a row is held to.
constexpr double kUploadRatio = 1.2;
constexpr double kUploadRssPerSize = 2.0;
constexpr double kDownloadRatio = 0.9;
constexpr double kDownloadRssPerSize = 1.5;

std::string sTargets(const SRow& row, double dRatio, double dRssPerSize) {
  char buf[96];
  double dMaxRatio = row.bUpload ? kUploadRatio : kDownloadRatio;
  double dMaxRss = row.bUpload ? kUploadRssPerSize : kDownloadRssPerSize;
  bool bMet = dRatio <= dMaxRatio && dRssPerSize <= dMaxRss;
  std::snprintf(buf, sizeof buf, "ratio <= %.1f, RSS/size <= %.1f: %s", dMaxRatio, dMaxRss,
                bMet ? "met" : "MISSED");
  return buf;
}

void PrintTable() {
  if (g_aRows.empty()) return;
  std::printf("\nEBICS H004 transfers of %.0f MB\n", static_cast<double>(nFileBytes()) / kMB);
  std::printf("%-15s %8s %12s %11s %7s %12s %9s %9s  %s\n", "transfer", "MB/s", "client CPU s", "floor CPU s",
              "ratio", "peak RSS MB", "RSS/size", "base MB", "targets");
  for (const SRow& row : g_aRows) {
    if (!row.bOk) {
      std::printf("%-15s failed: %s\n", row.sName.c_str(), row.sError.c_str());
      continue;
    }
    double dMB = row.dBytes / kMB;
    double dRatio = row.dClientCpu / row.dFloorCpu, dRssPerSize = row.dPeakMB / dMB;
    std::printf("%-15s %8.1f %12.2f %11.2f %7.2f %11.0f%s %9.2f %9.0f  %s\n", row.sName.c_str(),
                row.dWall > 0 ? dMB / row.dWall : 0.0, row.dClientCpu, row.dFloorCpu, dRatio, row.dPeakMB,
                row.bPeakReset ? " " : "*", dRssPerSize, row.dBaseMB,
                sTargets(row, dRatio, dRssPerSize).c_str());
  }
  std::printf(
      "MB/s: file size over wall time (the Python simulator dominates it); base MB: resident size\n"
      "before the order (process set up, upload file in memory); peak RSS: high-water mark during it\n"
      "(*: since the process started, the kernel would not reset the mark). The targets are set for\n"
      "100 MB: below that the process's own resident memory weighs more in RSS/size.\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintTable();
  benchmark::Shutdown();
  return 0;
}
