// Order files for the EBICS transfer benchmark and the cost floor they are
// measured against: the bare zlib + AES-128-CBC + base64 work on the same
// bytes, done with zlib and OpenSSL directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace NEbicsBench {

// A pain.001 credit transfer file of about nBytes, as a host hands it over:
// Windows-1252 text with CRLF line ends, transactions with varying names,
// amounts, IBANs and references.
std::string PaymentFile(std::size_t nBytes);
// A camt.053 statement of about nBytes in UTF-8, as a bank serves it for FDL.
std::string StatementFile(std::size_t nBytes);

// CPU time of the calling thread and of the whole process, in seconds.
double ThreadCpuSeconds();
double ProcessCpuSeconds();

// Thread CPU seconds of zlib (default level) + AES-128-CBC + base64 of sData.
double FloorUploadCpu(const std::string& sData);
// Thread CPU seconds of base64 decoding + AES-128-CBC decryption + inflation
// of sData prepared the upload way (the preparation is not timed).
double FloorDownloadCpu(const std::string& sData);

std::uint32_t Crc32(const std::string& s);

}  // namespace NEbicsBench
