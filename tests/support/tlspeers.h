// Real peers for the network tests and benchmarks: test certificates made
// with the openssl command line, and nginx run in the foreground from a
// configuration written into a temporary folder, stopped by process id.
// Depends on the C++ library and POSIX only, so benchmarks can compile it.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace NTestSupport {

// A fresh folder under $TMPDIR (or /tmp), removed with its content.
class CTempFolder {
 public:
  CTempFolder();
  ~CTempFolder();
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;
  const std::string& sPath() const { return m_sPath; }
  std::string operator/(const std::string& sName) const { return m_sPath + "/" + sName; }

 private:
  std::string m_sPath;
};

// Runs a program (no shell) and waits at most nTimeoutMs; true when it
// exits with status 0. Its standard output and error go to *psOutput.
bool bRunProgram(const std::vector<std::string>& aArgv, std::string* psOutput = nullptr,
                 int nTimeoutMs = 20000);
bool bWriteFile(const std::string& sPath, const std::string& sContent);
std::string sReadFile(const std::string& sPath);
// A TCP port on 127.0.0.1 that was free a moment ago.
int nFreeLoopbackPort();
// True once something accepts connections on 127.0.0.1:nPort.
bool bWaitForPort(int nPort, int nTimeoutMs);
// A socket listening on a free port of 127.0.0.1 (its number in nPort), or -1.
int nListenLoopback(int& nPort);
// A socket connected to 127.0.0.1:nPort, or -1.
int nConnectLoopback(int nPort);
// The whole of s sent (no SIGPIPE); false when the peer went away.
bool bSendAll(int fd, const std::string& s);

std::string sReplaceAll(std::string s, const std::string& sFrom, const std::string& sTo);
// "{PORT<n>}" in sText replaced by the n-th of nPorts free ports of
// 127.0.0.1 (0-based), which are put in aPorts.
std::string sWithFreePorts(std::string sText, int nPorts, std::vector<int>& aPorts);

// A server program (no shell) started in a process group of its own, with
// standard input from /dev/null and its output and errors in sOutputFile;
// -1 when it cannot be started.
pid_t nSpawnServer(const std::vector<std::string>& aArgv, const std::string& sOutputFile);
// SIGTERM, five seconds to exit, then SIGKILL; pid becomes -1. Nothing
// happens for a pid of -1.
void StopServer(pid_t& pid);

// Certificates, each "<name>.pem" with its key "<name>.key" in the folder:
//   ca, otherca, clientca  authorities (otherca is never trusted)
//   server     localhost and 127.0.0.1, issued by ca
//   wildcard   *.test.example, issued by ca
//   wronghost  other.example, issued by ca
//   expired    localhost, issued by ca, validity ended
//   untrusted  localhost, issued by otherca
//   client     a client certificate issued by clientca
bool bMakeTestCertificates(const std::string& sFolder, std::string& sError);
// Beside those, in the same folder, a client certificate issued through an
// intermediate:
//   clientsubca         an intermediate CA issued by clientca
//   chainclient         a client certificate issued by clientsubca
//   chainclient-bundle.pem  chainclient, clientsubca, clientca and the key
//   chainclient.p12     chainclient with its key and clientsubca (password "chain")
bool bMakeChainCertificates(const std::string& sFolder, std::string& sError);

// nginx in the foreground with the given server blocks; "{DIR}" in them is
// replaced by the folder, "{PORT<n>}" by the n-th port (0-based) chosen.
class CNginx {
 public:
  CNginx() = default;
  ~CNginx();
  CNginx(const CNginx&) = delete;
  CNginx& operator=(const CNginx&) = delete;
  bool bStart(const std::string& sFolder, const std::string& sServerBlocks, int nPorts, std::string& sError);
  void Stop();
  int nPort(int i) const { return m_aPorts.at(static_cast<std::size_t>(i)); }

 private:
  pid_t m_pid = -1;
  std::vector<int> m_aPorts;
};

}  // namespace NTestSupport
