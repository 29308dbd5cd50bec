/*
 * Builds three kinds of synthetic XML document, each at least about a requested size, for the XML
 * benchmarks. Each generator starts from a fixed head, appends numbered records until head,
 * records and closing tail reach the target, then appends the tail. The only varying content comes
 * from the record counter and from sBase64Block's seeded generator, so a given size always yields
 * the same text.
 */
#include "xmlpayloads.h"

#include <cstdint>

namespace NXmlBench {

namespace {

// Returns nChars characters from the base64 alphabet, produced by a 32-bit xorshift generator. The
// same seed always gives the same string, so the documents are reproducible.
std::string sBase64Block(std::size_t nChars, std::uint32_t nSeed) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  s.reserve(nChars);
  // The seed is scaled and offset by one, so a seed of 0 starts the generator from 1 rather than
  // from the all-zero state, where xorshift would stay at zero.
  std::uint32_t x = nSeed * 2654435761u + 1;
  for (std::size_t i = 0; i < nChars; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The low six bits index the 64 letters of the alphabet, so every output character is a valid
    // base64 character.
    s += kAlphabet[x & 63];
  }
  return s;
}

}  // namespace

// The result is never shorter than nTargetBytes: the loop stops only once head plus tail reach the
// target, so the last item can overshoot by up to one record.
std::string sSoapDocument(std::size_t nTargetBytes) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:ns1=\"urn:Magento\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
      "<SOAP-ENV:Header><ns1:sessionId>6f1e3b0c9a7d4e2f8b5a1c3d</ns1:sessionId></SOAP-ENV:Header>\r\n"
      "<SOAP-ENV:Body><ns1:salesOrderListResponse><result xsi:type=\"ns1:salesOrderListEntityArray\">\r\n";
  const std::string sEnd = "</result></ns1:salesOrderListResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
  for (unsigned n = 1; s.size() + sEnd.size() < nTargetBytes; ++n) {
    std::string sN = std::to_string(n);
    s += "<item xsi:type=\"ns1:salesOrderEntity\" id=\"" + sN + "\">";
    s += "<increment_id xsi:type=\"xsd:string\">1000" + sN + "</increment_id>";
    // The minute is n % 60 without zero padding, so it stays below 60. The total is n % 997
    // followed by ".50".
    s += "<created_at xsi:type=\"xsd:string\">2026-12-12 10:" + std::to_string(n % 60) + ":00</created_at>";
    s += "<customer_email xsi:type=\"xsd:string\">client" + sN + "@example.com</customer_email>";
    // The escaped ampersand and angle brackets make every record's text go through entity
    // decoding.
    s += "<customer_name xsi:type=\"xsd:string\">Dupont &amp; Fils &lt;" + sN + "&gt;</customer_name>";
    s += "<grand_total xsi:type=\"xsd:string\">" + std::to_string(n % 997) + ".50</grand_total>";
    s += "<status xsi:type=\"xsd:string\">processing</status>";
    s += "<shipping_address><street>12 rue de la Paix</street><city>Paris</city><postcode>75002</postcode>"
         "</shipping_address>";
    s += "</item>\r\n";
  }
  return s + sEnd;
}

// The header and signature are fixed apart from the seeded base64. The body repeats DataTransfer
// segments, each carrying a digest, a transaction key and one OrderData block.
std::string sEbicsDocument(std::size_t nTargetBytes) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<ebicsResponse xmlns=\"urn:org:ebics:H004\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
      "Revision=\"1\" Version=\"H004\"><header authenticate=\"true\"><static>"
      "<TransactionID>3F2C0BDAE4A8CDF1B39A7F6C2E3E1D01</TransactionID><NumSegments>9</NumSegments></static>"
      "<mutable><TransactionPhase>Initialisation</TransactionPhase><SegmentNumber lastSegment=\"true\">1"
      "</SegmentNumber><ReturnCode>000000</ReturnCode><ReportText>[EBICS_OK] OK</ReportText></mutable>"
      "</header><AuthSignature><ds:SignedInfo><ds:CanonicalizationMethod "
      "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><ds:SignatureMethod "
      "Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/><ds:Reference "
      "URI=\"#xpointer(//*[@authenticate='true'])\"><ds:Transforms><ds:Transform "
      "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></ds:Transforms><ds:DigestMethod "
      "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue>" +
      sBase64Block(44, 1) + "</ds:DigestValue></ds:Reference></ds:SignedInfo><ds:SignatureValue>" +
      sBase64Block(344, 2) + "</ds:SignatureValue></AuthSignature><body>";
  const std::string sEnd = "<ReturnCode authenticate=\"true\">000000</ReturnCode></body></ebicsResponse>";
  // Segments of 1 MiB of base64, as a bank sends them (smaller at 1 MB).
  std::size_t nBlock = nTargetBytes >= (8u << 20) ? (1u << 20) : (64u << 10);
  // The 400-byte margin keeps nLeft below from underflowing. Each segment's fixed parts add bytes
  // beyond nLeft, so the final size lands near the target rather than exactly on it.
  for (std::uint32_t n = 1; s.size() + sEnd.size() + 400 < nTargetBytes; ++n) {
    std::size_t nLeft = nTargetBytes - s.size() - sEnd.size() - 400;
    s += "<DataTransfer><DataEncryptionInfo authenticate=\"true\"><EncryptionPubKeyDigest Version=\"E002\" "
         "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\">" +
         sBase64Block(44, n) + "</EncryptionPubKeyDigest><TransactionKey>" + sBase64Block(344, n + 7) +
         "</TransactionKey></DataEncryptionInfo><OrderData>" +
         sBase64Block(nLeft < nBlock ? nLeft : nBlock, n) + "</OrderData></DataTransfer>";
  }
  return s + sEnd;
}

// Each Ntry holds a booked credit transfer, with amounts, dates, references, a creditor name and
// address, and a remittance line. The non-ASCII bytes exercise UTF-8 decoding.
std::string sStatementDocument(std::size_t nTargetBytes) {
  static const char* const kNames[] = {"Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale", "M\xC3\xBCller GmbH",
                                       "Dupont &amp; Fils", "Caf\xC3\xA9 de la Gare",
                                       "Garc\xC3\xAD"
                                       "a SL"};
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><BkToCstmrStmt><GrpHdr>"
      "<MsgId>STMT20261212000001</MsgId><CreDtTm>2026-12-12T06:00:00</CreDtTm></GrpHdr><Stmt>"
      "<Id>STMT-2026-341</Id><ElctrncSeqNb>341</ElctrncSeqNb><CreDtTm>2026-12-12T06:00:00</CreDtTm>"
      "<Acct><Id><IBAN>FR7630006000011234567890189</IBAN></Id><Ccy>EUR</Ccy><Svcr><FinInstnId>"
      "<BIC>AGRIFRPP</BIC></FinInstnId></Svcr></Acct>"
      "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">125430.17</Amt>"
      "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2026-12-11</Dt></Dt></Bal>\r\n";
  const std::string sEnd = "</Stmt></BkToCstmrStmt></Document>\r\n";
  for (unsigned n = 1; s.size() + sEnd.size() < nTargetBytes; ++n) {
    std::string sN = std::to_string(n);
    // For n = 3: 3 * 7919 % 100000 gives 23757, and 10 + 3 % 90 gives 13, so the amount is
    // "23757.13". The fractional part always has two digits, from 10 to 99.
    std::string sAmount = std::to_string(n * 7919 % 100000) + "." + std::to_string(10 + n % 90);
    // Only every third entry (n divisible by 3) is a credit. All others are debits.
    const char* pszInd = n % 3 ? "DBIT" : "CRDT";
    s += "<Ntry><NtryRef>" + sN + "</NtryRef><Amt Ccy=\"EUR\">" + sAmount + "</Amt><CdtDbtInd>" + pszInd +
         "</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2026-12-11</Dt></BookgDt><ValDt><Dt>2026-12-" +
         std::to_string(10 + n % 18) + "</Dt></ValDt><AcctSvcrRef>REF" + sN +
         "</AcctSvcrRef><BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>ICDT</Cd><SubFmlyCd>ESCT</SubFmlyCd></Fmly>"
         "</Domn></BkTxCd><NtryDtls><TxDtls><Refs><EndToEndId>E2E-" +
         sN + "</EndToEndId></Refs><AmtDtls><TxAmt><Amt Ccy=\"EUR\">" + sAmount +
         "</Amt></TxAmt></AmtDtls><RltdPties><Cdtr><Nm>" + kNames[n % 5] +
         "</Nm><PstlAdr><Ctry>FR</Ctry><AdrLine>12 all\xC3\xA9"
         "e des Tilleuls</AdrLine></PstlAdr></Cdtr>"
         "<CdtrAcct><Id><IBAN>FR76300060000112345678" +
         std::to_string(10000 + n % 89999) +
         "</IBAN></Id></CdtrAcct></RltdPties><RmtInf><Ustrd>Facture n\xC2\xB0 " + sN +
         " \xE2\x80\x93 r\xC3\xA8glement</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>\r\n";
  }
  return s + sEnd;
}

}  // namespace NXmlBench
