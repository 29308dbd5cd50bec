/*
 * Generates ISO 20022 order files of a requested size from a fixed seed, and measures the least
 * CPU work that sending or fetching them must cost by running zlib, AES-128-CBC and base64
 * directly. Both file builders write a fixed header, append randomly varied transactions until the
 * next one would pass the size, then close the document, so the same size gives the same bytes on
 * every run. The two floor measurements share Deflate, Encrypt and Base64 and read the thread CPU
 * clock only around the measured steps. Any library failure goes through Fail and aborts the
 * process instead of returning a timing.
 */
#include "ebicsbenchdata.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>

namespace NEbicsBench {
namespace {

// Fixed key and IV: the floor measures the work, not the key handling.
const unsigned char kKey[16] = {0x3a, 0x11, 0x5c, 0x92, 0x07, 0xe4, 0x6b, 0x28,
                                0xd1, 0x40, 0x9f, 0x73, 0x0c, 0xb5, 0x8e, 0x26};
const unsigned char kIv[16] = {};

// Reads the given POSIX clock and folds seconds and nanoseconds into one double, e.g. 3 s and
// 250000000 ns give 3.25.
double dClock(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Aborting keeps a failed library call from yielding a timing or a file that would be taken for a
// real result.
[[noreturn]] void Fail(const char* psz) {
  std::fprintf(stderr, "bench_ebics: %s\n", psz);
  std::abort();
}

// Draws a whole part below 250000 and two-digit cents, giving text such as 1234.07; %02u pads 7
// cents to 07.
std::string sAmount(std::mt19937& rng) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u.%02u", static_cast<unsigned>(rng() % 250000),
                static_cast<unsigned>(rng() % 100));
  return buf;
}

// Each character is an independent decimal digit, so an IBAN body or a reference keeps its fixed
// width.
std::string sDigits(std::mt19937& rng, int n) {
  std::string s(static_cast<std::size_t>(n), '0');
  for (char& c : s) c = static_cast<char>('0' + rng() % 10);
  return s;
}

std::string Encrypt(const std::string& sData) {
  // CBC with padding adds between 1 and 16 bytes, so the buffer gets 16 spare bytes and is cut to
  // n1 + n2 afterwards; 100 input bytes give 112, and empty input gives one 16-byte block.
  std::string sOut(sData.size() + 16, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n1 = 0, n2 = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey, kIv) != 1 ||
      EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(sOut.data()), &n1,
                        reinterpret_cast<const unsigned char*>(sData.data()),
                        static_cast<int>(sData.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(sOut.data()) + n1, &n2) != 1)
    Fail("AES encryption failed");
  EVP_CIPHER_CTX_free(ctx);
  sOut.resize(static_cast<std::size_t>(n1 + n2));
  return sOut;
}

std::string Deflate(const std::string& sData) {
  // compressBound is the worst-case size, so compress2 has room for any input; it then overwrites
  // n with the real compressed length used by the resize.
  uLongf n = compressBound(sData.size());
  std::string sOut(n, '\0');
  if (compress2(reinterpret_cast<Bytef*>(sOut.data()), &n, reinterpret_cast<const Bytef*>(sData.data()),
                sData.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
    Fail("zlib compression failed");
  sOut.resize(n);
  return sOut;
}

std::string Base64(const std::string& sData) {
  // EVP_EncodeBlock writes four characters per three input bytes plus a terminating NUL, hence the
  // extra byte; its return value excludes the NUL, e.g. 16 bytes give 24 characters in a 25-byte
  // buffer.
  std::string sOut((sData.size() + 2) / 3 * 4 + 1, '\0');
  int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(sOut.data()),
                      reinterpret_cast<const unsigned char*>(sData.data()), static_cast<int>(sData.size()));
  sOut.resize(static_cast<std::size_t>(n));
  return sOut;
}

}  // namespace

std::string PaymentFile(std::size_t nBytes) {
  // Names carry accented letters as single bytes, unlike the two-byte UTF-8 sequences in
  // StatementFile. A literal is split where an escape is followed by a letter from a to f, since
  // that letter would otherwise be read as one more hex digit of the escape.
  static const char* const kNames[] = {"Dupont SARL",
                                       "M\xfcller GmbH",
                                       "Rossi SpA",
                                       "Garc\xed"
                                       "a y Hijos SL",
                                       "Jansen BV",
                                       "Soci\xe9t\xe9 G\xe9n\xe9rale Immobili\xe8re",
                                       "L'\xc9picerie du Coin",
                                       "Transports Lef\xe8vre",
                                       "Boulangerie Fran\xe7ois",
                                       "\xd8stergaard ApS"};
  static const char* const kBics[] = {"BNPAFRPPXXX", "SOGEFRPPXXX", "DEUTDEFFXXX", "CRLYFRPPXXX",
                                      "AGRIFRPPXXX"};
  // A constant seed makes the same file for the same nBytes on every run.
  std::mt19937 rng(20261212);
  std::string s;
  // Reserving past nBytes leaves room for the closing tags and for the overshoot of the last
  // transaction.
  s.reserve(nBytes + 4096);
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
       "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\">\r\n"
       "  <CstmrCdtTrfInitn>\r\n"
       "    <GrpHdr>\r\n"
       "      <MsgId>QUIRN-BENCH-0001</MsgId>\r\n"
       "      <CreDtTm>2026-12-12T09:30:00</CreDtTm>\r\n"
       "      <NbOfTxs>";
  // Records where the ten-digit count placeholder starts; it is filled in once the number of
  // transactions is known.
  std::size_t iCount = s.size();
  s += "0000000000</NbOfTxs>\r\n"
       "      <InitgPty><Nm>Quirn Soci\xe9t\xe9 d'\xe9quipement</Nm></InitgPty>\r\n"
       "    </GrpHdr>\r\n"
       "    <PmtInf>\r\n"
       "      <PmtInfId>PMT-0001</PmtInfId><PmtMtd>TRF</PmtMtd>\r\n"
       "      <ReqdExctnDt>2026-12-14</ReqdExctnDt>\r\n"
       "      <Dbtr><Nm>Quirn SA</Nm></Dbtr>\r\n"
       "      <DbtrAcct><Id><IBAN>FR7630004000031234567890143</IBAN></Id></DbtrAcct>\r\n"
       "      <DbtrAgt><FinInstnId><BIC>BNPAFRPPXXX</BIC></FinInstnId></DbtrAgt>\r\n";
  static const char kEnd[] = "    </PmtInf>\r\n  </CstmrCdtTrfInitn>\r\n</Document>\r\n";
  unsigned nCount = 0;
  // A transaction is appended only while the text plus the closing tags stays under nBytes, so the
  // file ends no shorter than nBytes minus one (sizeof counts the NUL) and passes it by at most
  // one transaction. With nBytes below the header size, no transaction is written and the count
  // stays 0000000000.
  while (s.size() + sizeof kEnd < nBytes) {
    ++nCount;
    s += "      <CdtTrfTxInf>\r\n        <PmtId><EndToEndId>E2E-";
    s += std::to_string(nCount);
    s += "</EndToEndId></PmtId>\r\n        <Amt><InstdAmt Ccy=\"EUR\">";
    s += sAmount(rng);
    s += "</InstdAmt></Amt>\r\n        <CdtrAgt><FinInstnId><BIC>";
    // The moduli match the table sizes, five BICs and ten names, so every entry can be chosen.
    s += kBics[rng() % 5];
    s += "</BIC></FinInstnId></CdtrAgt>\r\n        <Cdtr><Nm>";
    s += kNames[rng() % 10];
    s += "</Nm></Cdtr>\r\n        <CdtrAcct><Id><IBAN>FR76";
    s += sDigits(rng, 23);
    s += "</IBAN></Id></CdtrAcct>\r\n        <RmtInf><Ustrd>Facture ";
    s += sDigits(rng, 8);
    // Split for the same reason as the names: 'c' and 'a' are hex digits and would extend the
    // escape.
    s += " \xe9"
         "ch\xe9"
         "ance 2026-12</Ustrd></RmtInf>\r\n      </CdtTrfTxInf>\r\n";
  }
  s += kEnd;
  char buf[16];
  // %010u gives exactly ten digits for any unsigned count, so the replacement keeps the file
  // length unchanged; 42 transactions give 0000000042.
  std::snprintf(buf, sizeof buf, "%010u", nCount);
  s.replace(iCount, 10, buf);
  return s;
}

std::string StatementFile(std::size_t nBytes) {
  // A subset of PaymentFile's names, here with accented letters as two-byte UTF-8 sequences; the
  // split literal again stops a hex escape from swallowing the following 'a'.
  static const char* const kNames[] = {"Dupont SARL",
                                       "M\xc3\xbcller GmbH",
                                       "Rossi SpA",
                                       "Garc\xc3\xad"
                                       "a y Hijos SL",
                                       "Jansen BV",
                                       "Transports Lef\xc3\xa8vre",
                                       "\xc3\x98stergaard ApS",
                                       "Boulangerie Fran\xc3\xa7ois"};
  // A constant seed, distinct from PaymentFile's, so the statement is the same on every run.
  std::mt19937 rng(12122026);
  std::string s;
  s.reserve(nBytes + 4096);
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\"><BkToCstmrStmt>\n"
       "<GrpHdr><MsgId>SIMBANK-STMT-0001</MsgId><CreDtTm>2026-12-12T06:00:00</CreDtTm></GrpHdr>\n"
       "<Stmt><Id>STMT-2026-12</Id><CreDtTm>2026-12-12T06:00:00</CreDtTm>\n"
       "<Acct><Id><IBAN>FR7630004000031234567890143</IBAN></Id><Ccy>EUR</Ccy></Acct>\n";
  static const char kEnd[] = "</Stmt></BkToCstmrStmt></Document>\n";
  unsigned n = 0;
  // Same size rule as PaymentFile; the statement has no count to patch afterwards.
  while (s.size() + sizeof kEnd < nBytes) {
    ++n;
    // About two entries in three are credits; the flag picks the CRDT or DBIT indicator, the bank
    // transaction family, and whether the other party is written as debtor or creditor.
    bool bCredit = rng() % 3 != 0;
    // A day of month from 10 to 27, always two digits, used for both the booking and the value
    // date.
    std::string sDay = std::to_string(10 + rng() % 18);
    s += "<Ntry><NtryRef>";
    s += std::to_string(n);
    s += "</NtryRef><Amt Ccy=\"EUR\">";
    s += sAmount(rng);
    s += bCredit ? "</Amt><CdtDbtInd>CRDT</CdtDbtInd>" : "</Amt><CdtDbtInd>DBIT</CdtDbtInd>";
    s += "<Sts>BOOK</Sts><BookgDt><Dt>2026-11-";
    s += sDay;
    s += "</Dt></BookgDt><ValDt><Dt>2026-11-";
    s += sDay;
    s += "</Dt></ValDt><BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>";
    s += bCredit ? "RCDT" : "ICDT";
    s += "</Cd><SubFmlyCd>ESCT</SubFmlyCd></Fmly></Domn></BkTxCd><NtryDtls><TxDtls><Refs><EndToEndId>E2E-";
    s += sDigits(rng, 10);
    s += "</EndToEndId></Refs><RltdPties><";
    s += bCredit ? "Dbtr><Nm>" : "Cdtr><Nm>";
    // Eight names, so rng() % 8 reaches each one.
    s += kNames[rng() % 8];
    s += bCredit ? "</Nm></Dbtr>" : "</Nm></Cdtr>";
    s += "</RltdPties><RmtInf><Ustrd>Facture ";
    s += sDigits(rng, 8);
    s += "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>\n";
  }
  s += kEnd;
  return s;
}

// The thread clock counts only the caller's CPU time, so work done in other threads does not enter
// the floor figures.
double ThreadCpuSeconds() { return dClock(CLOCK_THREAD_CPUTIME_ID); }
double ProcessCpuSeconds() { return dClock(CLOCK_PROCESS_CPUTIME_ID); }

double FloorUploadCpu(const std::string& sData) {
  double t0 = ThreadCpuSeconds();
  std::string sOut = Base64(Encrypt(Deflate(sData)));
  double t1 = ThreadCpuSeconds();
  // The check runs after the second clock read, so it stays outside the timed span while still
  // using the pipeline's result.
  if (sOut.empty()) Fail("empty floor output");
  return t1 - t0;
}

double FloorDownloadCpu(const std::string& sData) {
  // The upload chain runs before the first clock read, so only decoding, decryption and inflation
  // are timed.
  const std::string sBase64 = Base64(Encrypt(Deflate(sData)));
  double t0 = ThreadCpuSeconds();
  // Three bytes per four characters is an upper bound; EVP_DecodeBlock decodes '=' padding as zero
  // bytes and counts them in its result.
  std::string sCipher(sBase64.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(sCipher.data()),
                          reinterpret_cast<const unsigned char*>(sBase64.data()),
                          static_cast<int>(sBase64.size()));
  if (n < 0) Fail("base64 decoding failed");
  std::size_t nPad = 0;
  // Counts the trailing '=' to drop those extra bytes, e.g. 32 cipher bytes encode to 44
  // characters with one '=', decode to 33 and are cut back to 32.
  for (std::size_t i = sBase64.size(); i > 0 && sBase64[i - 1] == '='; --i) ++nPad;
  sCipher.resize(static_cast<std::size_t>(n) - nPad);
  // Decrypted output is no longer than its input; the spare block and the resize to n1 + n2 leave
  // out the CBC padding.
  std::string sZ(sCipher.size() + 16, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n1 = 0, n2 = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey, kIv) != 1 ||
      EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(sZ.data()), &n1,
                        reinterpret_cast<const unsigned char*>(sCipher.data()),
                        static_cast<int>(sCipher.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(sZ.data()) + n1, &n2) != 1)
    Fail("AES decryption failed");
  EVP_CIPHER_CTX_free(ctx);
  sZ.resize(static_cast<std::size_t>(n1 + n2));
  // The floor knows the size to expect; the client has to find it out.
  std::unique_ptr<unsigned char[]> pOut(new unsigned char[sData.size()]);
  // nOut enters as the buffer capacity and comes back as the inflated length, which must equal the
  // original size to count as success.
  uLongf nOut = sData.size();
  if (uncompress(pOut.get(), &nOut, reinterpret_cast<const Bytef*>(sZ.data()), sZ.size()) != Z_OK ||
      nOut != sData.size())
    Fail("inflation failed");
  double t1 = ThreadCpuSeconds();
  return t1 - t0;
}

std::uint32_t Crc32(const std::string& s) {
  // crc32 with a null buffer returns the starting value, so an empty string yields exactly that
  // value.
  uLong c = crc32(0L, Z_NULL, 0);
  // zlib's crc32 takes a uInt length, so the data goes in chunks of at most 2^30 bytes, e.g. a 3
  // GiB string in three calls.
  for (std::size_t i = 0; i < s.size(); i += 1u << 30)
    c = crc32(c, reinterpret_cast<const Bytef*>(s.data()) + i,
              static_cast<uInt>(std::min<std::size_t>(1u << 30, s.size() - i)));
  return static_cast<std::uint32_t>(c);
}

}  // namespace NEbicsBench
