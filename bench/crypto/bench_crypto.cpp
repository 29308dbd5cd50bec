// EBICS order data primitives over 100 MB, as the toolkit runs them against a
// plain pipeline of zlib and OpenSSL in the same run:
// - upload: zlib compression, AES-128-CBC and base64 (libdeflate, EVP, own
//   base64 against zlib at its default level, EVP, EVP_EncodeBlock); target
//   <= 0.7;
// - base64 decoding of 100 MB of text (own decoder against EVP_DecodeBlock);
//   target <= 1.0;
// - download: the transaction key's RSA decryption, base64 decoding, AES
//   decryption and inflation (own base64 and inflation against
//   EVP_DecodeBlock and zlib's uncompress told the size to expect; the same
//   RSA call on both sides); target <= 0.9.
// The "ratio" counter of the toolkit runs is toolkit time / plain time for the
// same data, measured in process CPU time so that other work on a shared
// machine does not skew it.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string>

#include "crypto/aes.h"
#include "crypto/base64.h"
#include "crypto/compress.h"
#include "crypto/keygen.h"
#include "crypto/rsa.h"

namespace {
// Decimal megabytes: 100,000,000 bytes, so the whole-file sizes and byte counts below are in units
// of 10^6.
constexpr std::size_t kSize = 100u * 1000 * 1000;
// Sixteen characters, which is the 128-bit key length that AES-128-CBC needs on both the toolkit
// and EVP sides.
const std::string kKey = "0123456789abcdef";

// pain.001-like XML: repeated transactions with varying names, amounts, IBANs.
std::string PaymentData() {
  std::string s;
  s.reserve(kSize + 1024);
  // A fixed seed makes each run build the same bytes, so toolkit and plain times in different runs
  // measure identical input.
  std::mt19937 rng(42);
  const char* aNames[] = {"Dupont SARL", "Müller GmbH", "Rossi SpA", "García SL", "Jansen BV"};
  for (int i = 0; s.size() < kSize; ++i) {
    s += "<CdtTrfTxInf><PmtId><EndToEndId>E2E" + std::to_string(rng() % 100000000) +
         "</EndToEndId></PmtId><Amt><InstdAmt Ccy=\"EUR\">" + std::to_string(rng() % 100000) + "." +
         std::to_string(10 + rng() % 90) + "</InstdAmt></Amt><Cdtr><Nm>" + aNames[rng() % 5] +
         "</Nm></Cdtr><CdtrAcct><Id><IBAN>FR76" + std::to_string(1000000000ull + rng()) +
         std::to_string(rng()) + "</IBAN></Id></CdtrAcct><RmtInf><Ustrd>Facture " + std::to_string(i) +
         "</Ustrd></RmtInf></CdtTrfTxInf>\n";
  }
  // The loop stops only after a whole transaction has pushed the size past kSize, so this cuts the
  // text to exactly kSize, usually in the middle of a tag.
  s.resize(kSize);
  return s;
}

// Uniformly random bytes that compression can barely shrink, which shows the pipeline's cost when
// zlib gains nothing.
std::string BinaryData() {
  std::string s(kSize, '\0');
  std::mt19937_64 rng(7);
  // Fills eight bytes per step; kSize is 12,500,000 times 8, so no zero tail is left behind.
  for (std::size_t i = 0; i + 8 <= s.size(); i += 8) {
    std::uint64_t v = rng();
    std::memcpy(&s[i], &v, 8);
  }
  return s;
}

const std::string& Data(int n) {
  // Both inputs are built together on the first call and kept for the whole program, about 200 MB;
  // n must be 0 (payment XML) or 1 (binary).
  static const std::string a[2] = {PaymentData(), BinaryData()};
  return a[n];
}

std::string Toolkit(const std::string& s) {
  NCrypto::CCompressor z;
  NCrypto::CAes aes;
  std::string sZ, sOut;
  // Compression, key setting and base64 encryption must all succeed, so an aborted run never
  // yields a timing of a failed pipeline.
  if (!z.bCompress(s, sZ) || !aes.bSetKey(kKey) || !aes.bEncryptToBase64(sZ, sOut)) std::abort();
  return sOut;
}

std::string Plain(const std::string& s) {
  // compressBound is zlib's worst-case output size, so one compress2 call always fits; compress2
  // then lowers n to the real length, which the resize keeps.
  uLongf n = compressBound(s.size());
  std::string sZ(n, '\0');
  if (compress2(reinterpret_cast<Bytef*>(sZ.data()), &n, reinterpret_cast<const Bytef*>(s.data()), s.size(),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    std::abort();
  sZ.resize(n);
  static const unsigned char kIv[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // CBC with EVP's default padding adds 1 to 16 bytes, a whole block when the input is already
  // aligned: 32 bytes in give 48 out.
  std::string sC(sZ.size() + 16, '\0');
  int n1 = 0, n2 = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(kKey.data()),
                     kIv);
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(sC.data()), &n1,
                    reinterpret_cast<const unsigned char*>(sZ.data()), static_cast<int>(sZ.size()));
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(sC.data()) + n1, &n2);
  EVP_CIPHER_CTX_free(ctx);
  sC.resize(static_cast<std::size_t>(n1 + n2));
  // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
  // writes; 16 bytes need 24 characters and a 25-byte buffer. The returned length excludes the
  // NUL, which the resize drops.
  std::string sB64((sC.size() + 2) / 3 * 4 + 1, '\0');
  int nB64 = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(sB64.data()),
                             reinterpret_cast<const unsigned char*>(sC.data()), static_cast<int>(sC.size()));
  sB64.resize(static_cast<std::size_t>(nB64));
  return sB64;
}

double CpuSeconds() {
  timespec ts{};
  // CPU time of the whole process, so time the scheduler gives to other programs is not counted.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Per-iteration plain times keyed by the data index; the plain runs fill it, and the toolkit runs
// for the same index read it.
std::map<int, double>& PlainSeconds() {
  static std::map<int, double> m;
  return m;
}

template <bool bToolkit>
void Upload(benchmark::State& state) {
  int nData = static_cast<int>(state.range(0));
  const std::string& s = Data(nData);
  double dTotal = 0;
  std::size_t nOut = 0;
  for (auto _ : state) {
    double t0 = CpuSeconds();
    std::string sOut = bToolkit ? Toolkit(s) : Plain(s);
    dTotal += CpuSeconds() - t0;
    nOut = sOut.size();
    benchmark::DoNotOptimize(sOut);
  }
  // The mean CPU seconds of one pipeline run, covering only the timed call and not the copy into
  // nOut.
  double dPerIteration = dTotal / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
  state.counters["out_MB"] = static_cast<double>(nOut) / 1e6;
  if (!bToolkit) PlainSeconds()[nData] = dPerIteration;
  // The ratio appears only when the plain run for this data ran earlier in the program; otherwise
  // the counter is left out rather than divided by nothing.
  if (bToolkit && PlainSeconds().count(nData))
    state.counters["ratio"] = dPerIteration / PlainSeconds()[nData];
  state.SetLabel(nData == 0 ? "payment XML" : "binary");
}

// --- Base64 decoding ----------------------------------------------------------

const std::string& Base64Text() {
  // 75,000,000 binary bytes, a multiple of three, encode to exactly 100,000,000 characters with no
  // '=' padding.
  static const std::string s = NCrypto::sBase64Encode(std::string_view(Data(1)).substr(0, kSize / 4 * 3));
  return s;
}

std::string PlainBase64Decode(const std::string& sText) {
  // EVP_DecodeBlock writes three bytes for every four characters, padding included, so size / 4 *
  // 3 always holds its output.
  std::string sOut(sText.size() / 4 * 3, '\0');
  int n =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(sOut.data()),
                      reinterpret_cast<const unsigned char*>(sText.data()), static_cast<int>(sText.size()));
  if (n < 0) std::abort();
  std::size_t nPad = 0;
  // EVP_DecodeBlock counts the zero bytes it emits for '=' in its result, so each trailing '=' is
  // removed: "QQ==" decodes to 3 bytes, 2 pads, 1 byte kept.
  for (std::size_t i = sText.size(); i > 0 && sText[i - 1] == '='; --i) ++nPad;
  sOut.resize(static_cast<std::size_t>(n) - nPad);
  return sOut;
}

// Stays 0 until the plain decode has run, which the toolkit run checks before it reports a ratio.
double& PlainDecodeSeconds() {
  static double d = 0;
  return d;
}

template <bool bToolkit>
void Base64Decode(benchmark::State& state) {
  const std::string& s = Base64Text();
  double dTotal = 0;
  for (auto _ : state) {
    double t0 = CpuSeconds();
    std::string sOut;
    if (bToolkit) {
      if (!NCrypto::bBase64Decode(s, sOut)) std::abort();
    } else {
      sOut = PlainBase64Decode(s);
    }
    dTotal += CpuSeconds() - t0;
    benchmark::DoNotOptimize(sOut);
  }
  double dPerIteration = dTotal / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
  if (!bToolkit) PlainDecodeSeconds() = dPerIteration;
  if (bToolkit && PlainDecodeSeconds() > 0) state.counters["ratio"] = dPerIteration / PlainDecodeSeconds();
}

// --- Download: RSA, base64, AES, inflation ---------------------------------

struct SDownload {
  NCrypto::CCertificate cert;
  // The transaction key kKey, encrypted with RSA under cert.
  std::string sEncryptedKey;
  // The toolkit's upload output for the payment XML, so the download reverses exactly that
  // pipeline with the same key.
  std::string sOrderData;  // base64 of the AES cipher text of the zlib stream
};

const SDownload& Download() {
  // Certificate creation, RSA encryption and the upload encoding run once, outside every timing;
  // any failure aborts.
  static const SDownload d = [] {
    SDownload r;
    NCrypto::SSelfSignedRequest req;
    req.sCommonName = "bench";
    std::string sError;
    NCrypto::CRsa rsa;
    if (!NCrypto::bCreateSelfSigned(req, r.cert, sError) || !rsa.bUseCertificate(r.cert, false) ||
        !rsa.bEncrypt(kKey, r.sEncryptedKey))
      std::abort();
    r.sOrderData = Toolkit(Data(0));
    return r;
  }();
  return d;
}

// Both download variants call this same RSA decryption, so its cost appears equally on both sides
// of the ratio.
std::string TransactionKey(const SDownload& d) {
  NCrypto::CRsa rsa;
  std::string sKey;
  // The certificate is used with false for encryption at set-up and with true here; the cast only
  // meets the call's non-const reference parameter.
  if (!rsa.bUseCertificate(const_cast<NCrypto::CCertificate&>(d.cert), true) ||
      !rsa.bDecrypt(d.sEncryptedKey, sKey))
    std::abort();
  return sKey;
}

std::string ToolkitDownload(const SDownload& d) {
  std::string sKey = TransactionKey(d);
  NCrypto::CAes aes;
  NCrypto::CCompressor z;
  std::string sZ, sOut;
  // The order matters: the key must be set before decryption, and decryption yields the zlib
  // stream that inflation needs.
  if (!aes.bSetKey(sKey) || !aes.bDecryptFromBase64(d.sOrderData, sZ) || !z.bDecompress(sZ, sOut))
    std::abort();
  return sOut;
}

std::string PlainDownload(const SDownload& d) {
  std::string sKey = TransactionKey(d);
  std::string sCipher = PlainBase64Decode(d.sOrderData);
  static const unsigned char kIv[16] = {};
  // The plaintext is never longer than the cipher text; the extra block leaves room for EVP's
  // block-wise writes.
  std::string sZ(sCipher.size() + 16, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n1 = 0, n2 = 0;
  if (EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(sKey.data()),
                         kIv) != 1 ||
      EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(sZ.data()), &n1,
                        reinterpret_cast<const unsigned char*>(sCipher.data()),
                        static_cast<int>(sCipher.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(sZ.data()) + n1, &n2) != 1)
    std::abort();
  EVP_CIPHER_CTX_free(ctx);
  sZ.resize(static_cast<std::size_t>(n1 + n2));
  // Told the size to expect, which the toolkit has to find out.
  std::string sOut(kSize, '\0');
  // The buffer capacity on input; uncompress replaces it with the inflated length.
  uLongf nOut = sOut.size();
  if (uncompress(reinterpret_cast<Bytef*>(sOut.data()), &nOut, reinterpret_cast<const Bytef*>(sZ.data()),
                 sZ.size()) != Z_OK)
    std::abort();
  sOut.resize(nOut);
  return sOut;
}

double& PlainDownloadSeconds() {
  static double d = 0;
  return d;
}

template <bool bToolkit>
void DownloadPipeline(benchmark::State& state) {
  const SDownload& d = Download();
  double dTotal = 0;
  for (auto _ : state) {
    double t0 = CpuSeconds();
    std::string sOut = bToolkit ? ToolkitDownload(d) : PlainDownload(d);
    dTotal += CpuSeconds() - t0;
    // Checked after the timing, so a wrong length aborts the run without adding to the measured
    // time.
    if (sOut.size() != kSize) std::abort();
    benchmark::DoNotOptimize(sOut);
  }
  double dPerIteration = dTotal / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  if (!bToolkit) PlainDownloadSeconds() = dPerIteration;
  if (bToolkit && PlainDownloadSeconds() > 0)
    state.counters["ratio"] = dPerIteration / PlainDownloadSeconds();
  state.SetLabel("payment XML");
}

// Inflation alone, of the payment file's zlib stream: the toolkit's one-pass
// libdeflate path against its zlib streaming.
template <bool bWhole>
void Inflate(benchmark::State& state) {
  // Each instantiation of the template has its own static, so the stream is compressed once for
  // the streaming variant and once for the whole variant.
  static const std::string sZ = [] {
    NCrypto::CCompressor z;
    std::string s;
    if (!z.bCompress(Data(0), s)) std::abort();
    return s;
  }();
  for (auto _ : state) {
    // A new compressor on each pass, so the inflation mode is set before decompressing and no
    // state from an earlier pass carries over.
    NCrypto::CCompressor z;
    z.SetWholeInflation(bWhole);
    std::string sOut;
    if (!z.bDecompress(sZ, sOut) || sOut.size() != kSize) std::abort();
    benchmark::DoNotOptimize(sOut);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  // The compressed input size, set beside the 100 MB output to show how much the payment XML
  // shrank.
  state.counters["in_MB"] = static_cast<double>(sZ.size()) / 1e6;
}

// Plain first, so that each toolkit run can report its ratio.
BENCHMARK(Upload<false>)
    ->Name("plain_zlib_openssl")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Registered after its plain counterpart; benchmarks run in registration order, so PlainSeconds is
// already filled when the ratio is computed.
BENCHMARK(Upload<true>)->Name("toolkit_upload")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Base64Decode<false>)->Name("plain_base64_decode")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Base64Decode<true>)->Name("toolkit_base64_decode")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Inflate<false>)->Name("toolkit_inflate_streaming")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Inflate<true>)->Name("toolkit_inflate_whole")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DownloadPipeline<false>)->Name("plain_download")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DownloadPipeline<true>)->Name("toolkit_download")->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

// Parses the benchmark flags and runs the registered benchmarks in order.
BENCHMARK_MAIN();
