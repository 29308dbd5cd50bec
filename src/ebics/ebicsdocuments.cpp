// The request documents: ebicsRequest (Initialisation, Transfer, Receipt),
// ebicsNoPubKeyDigestsRequest (HPB), ebicsUnsecuredRequest (INI, HIA) and
// ebicsHEVRequest. Built in the host's code page; sent as UTF-8.
#include "crypto/random.h"
#include "ebics/ebicsclient.h"
#include "ebics/ebicsdocbuild.h"
#include "foundation/calendar.h"

namespace NEbics {
namespace {

using NXml::CXmlDocument;

// The HEV request uses this fixed namespace instead of sNamespace(), so it does not follow
// m_sVersion.
constexpr const char* kHevNamespace = "http://www.ebics.org/H000";

// Child leaves the new element as the child position, which puts the Language attribute on Product
// itself.
void AddProduct(CXmlDocument& doc) {
  Child(doc, "Product", "QUIRN");
  doc.SetAttribute(doc.nGetChildPos(), "Language", "en");
}

// The digest goes in as the element's text, and both attributes are set on that same new element.
void AddDigest(CXmlDocument& doc, const char* pszName, const char* pszVersion, const std::string& sDigest) {
  Child(doc, pszName, sDigest);
  doc.SetAttribute(doc.nGetChildPos(), "Version", pszVersion);
  doc.SetAttribute(doc.nGetChildPos(), "Algorithm", kSha256Algorithm);
}

// header authenticate="true" / static, entered.
void EnterHeaderStatic(CXmlDocument& doc) {
  // After Enter, header is the main position and takes the attribute; the second Enter leaves the
  // cursor inside static for the identity children.
  Enter(doc, "header");
  doc.SetAttribute(doc.nGetMainPos(), "authenticate", "true");
  Enter(doc, "static");
}

// OrderDetails is created empty and its inner position is saved. AddOrderDetails restores that
// position once the header and body are done, so it works only on documents built through this
// helper.
void AddSavedOrderDetails(CXmlDocument& doc) {
  Enter(doc, "OrderDetails");
  doc.SavePosition("OrderDetails");
  Leave(doc);
}

// The static header of the signed requests up to the saved OrderDetails.
void AddSignedIdentity(CXmlDocument& doc, const std::string& sHostId, const std::string& sTimestamp,
                       const std::string& sPartnerId, const std::string& sUserId) {
  Child(doc, "HostID", sHostId);
  Child(doc, "Nonce", NCrypto::sRandom16Hex());
  Child(doc, "Timestamp", sTimestamp);
  Child(doc, "PartnerID", sPartnerId);
  Child(doc, "UserID", sUserId);
  AddProduct(doc);
  AddSavedOrderDetails(doc);
}

// The cursor must be inside static when this is called. It steps out to header and adds an empty
// mutable beside static. It then steps out to the root and adds an empty body, saving its inner
// position as "body".
void AddEmptyMutableAndBody(CXmlDocument& doc) {
  Leave(doc);  // static
  Child(doc, "mutable");
  Leave(doc);  // header
  Enter(doc, "body");
  doc.SavePosition("body");
  Leave(doc);
}

}  // namespace

std::string CEBICS::sTimestamp() const {
  // A non-empty m_sFixedTimestamp replaces the clock in every request; otherwise the current UTC
  // time is written in ISO form.
  if (!m_sFixedTimestamp.empty()) return m_sFixedTimestamp;
  return NCalendar::FormatIsoUtc(NCalendar::NowUtc());
}

void CEBICS::StartDocument(CXmlDocument& doc, bool bNoLineBreaks, bool bDeclarationLineBreak) {
  // Anything the caller's doc held is discarded, so each builder starts from the declaration
  // alone.
  doc = CXmlDocument();
  doc.SetDocFlags(bNoLineBreaks ? NXml::kDocNoLineBreaks : 0);
  doc.SetDocument(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
                  (bDeclarationLineBreak ? "\r\n" : ""));
  // With the position reset, the root added next sits at the top level after the declaration.
  doc.ResetPosition();
}

void CEBICS::AddRootAttributes(CXmlDocument& doc, const char* pszRoot, const char* pszSchemaStem) {
  doc.AddElement(pszRoot);
  std::uint32_t iRoot = doc.nGetMainPos();
  std::string sNs = sNamespace();
  // H003 keeps the schema file names without the version suffix.
  std::string sFile = std::string(pszSchemaStem) + (m_sVersion == "H003" ? "" : "_" + m_sVersion) + ".xsd";
  // For version H004 and stem ebics_request, schemaLocation is the namespace, a space and
  // ebics_request_H004.xsd; under H003 the file is ebics_request.xsd.
  doc.SetAttribute(iRoot, "Revision", "1");
  doc.SetAttribute(iRoot, "Version", m_sVersion);
  doc.SetAttribute(iRoot, "xsi:schemaLocation", sNs + " " + sFile);
  doc.SetAttribute(iRoot, "xmlns:xsi", kXsiNamespace);
  doc.SetAttribute(iRoot, "xmlns:ds", kDsNamespace);
  doc.SetAttribute(iRoot, "xmlns", sNs);
}

void CEBICS::BuildInitialisation(CXmlDocument& doc, const char* pszNumSegments) {
  // A null pszNumSegments leaves NumSegments out, which is how downloads call this.
  StartDocument(doc, true);
  AddRootAttributes(doc, "ebicsRequest", "ebics_request");
  EnterHeaderStatic(doc);
  AddSignedIdentity(doc, m_sHostId, sTimestamp(), m_sPartnerId, m_sUserId);
  Enter(doc, "BankPubKeyDigests");
  AddDigest(doc, "Authentication", "X002", sKeyDigest(m_bankAuth, "base64", false));
  AddDigest(doc, "Encryption", "E002", sKeyDigest(m_bankEnc, "base64", false));
  Leave(doc);
  Child(doc, "SecurityMedium", m_sSecurityMedium);
  if (pszNumSegments) Child(doc, "NumSegments", pszNumSegments);
  Leave(doc);  // static
  Enter(doc, "mutable");
  Child(doc, "TransactionPhase", "Initialisation");
  Leave(doc);
  Leave(doc);  // header
  Enter(doc, "body");
  doc.SavePosition("body");
  Leave(doc);
}

void CEBICS::BuildNoPubKeyDigests(CXmlDocument& doc) {
  StartDocument(doc, false);
  AddRootAttributes(doc, "ebicsNoPubKeyDigestsRequest", "ebics_keymgmt_request");
  EnterHeaderStatic(doc);
  AddSignedIdentity(doc, m_sHostId, sTimestamp(), m_sPartnerId, m_sUserId);
  // No BankPubKeyDigests are written, and SecurityMedium is fixed at 0000 instead of
  // m_sSecurityMedium.
  Child(doc, "SecurityMedium", "0000");
  AddEmptyMutableAndBody(doc);
}

void CEBICS::BuildUnsecured(CXmlDocument& doc, const std::string& sSecurityMedium) {
  StartDocument(doc, false);
  AddRootAttributes(doc, "ebicsUnsecuredRequest", "ebics_keymgmt_request");
  EnterHeaderStatic(doc);
  // Unlike AddSignedIdentity, this writes no Nonce or Timestamp.
  Child(doc, "HostID", m_sHostId);
  Child(doc, "PartnerID", m_sPartnerId);
  Child(doc, "UserID", m_sUserId);
  AddProduct(doc);
  AddSavedOrderDetails(doc);
  Child(doc, "SecurityMedium", sSecurityMedium);
  AddEmptyMutableAndBody(doc);
}

void CEBICS::AddOrderDetails(CXmlDocument& doc, const std::string& sOrderType,
                             const std::string& sAttribute) {
  // The cursor is left inside OrderDetails, so callers append their order parameters after these
  // children.
  doc.RestorePosition("OrderDetails");
  // From H005 on, only AdminOrderType is written and sAttribute is ignored.
  if (bVersionAtLeastH005()) {
    Child(doc, "AdminOrderType", sOrderType);
    return;
  }
  Child(doc, "OrderType", sOrderType);
  // H003 and earlier add an OrderID, A000 when none is set; H004 writes only OrderType and
  // OrderAttribute.
  if (bVersionAtMostH003()) Child(doc, "OrderID", m_sOrderId.empty() ? "A000" : m_sOrderId);
  Child(doc, "OrderAttribute", sAttribute);
}

// The ebicsRequest of a later phase, left inside header/mutable.
void CEBICS::StartTransactionRequest(CXmlDocument& doc, const std::string& sTransactionId,
                                     const char* pszPhase) {
  // The cursor ends inside mutable after TransactionPhase, so callers can add SegmentNumber there
  // before stepping out.
  StartDocument(doc, true);
  AddRootAttributes(doc, "ebicsRequest", "ebics_request");
  EnterHeaderStatic(doc);
  Child(doc, "HostID", m_sHostId);
  Child(doc, "TransactionID", sTransactionId);
  Leave(doc);
  Enter(doc, "mutable");
  Child(doc, "TransactionPhase", pszPhase);
}

void CEBICS::BuildTransfer(CXmlDocument& doc, const std::string& sTransactionId, std::uint32_t nSegment,
                           bool bLastSegment, const std::string* pOrderData) {
  StartTransactionRequest(doc, sTransactionId, "Transfer");
  Child(doc, "SegmentNumber", std::to_string(nSegment));
  // H004 and H005 require the attribute on every segment.
  doc.SetAttribute(doc.nGetChildPos(), "lastSegment", bLastSegment ? "true" : "false");
  Leave(doc);
  Leave(doc);  // header
  Enter(doc, "body");
  // A null pOrderData leaves the body empty, which is how download Transfer requests are built.
  if (pOrderData) {
    Enter(doc, "DataTransfer");
    Child(doc, "OrderData", *pOrderData);
    Leave(doc);
  }
  Leave(doc);
}

void CEBICS::BuildReceipt(CXmlDocument& doc, const std::string& sTransactionId, bool bPositive) {
  StartTransactionRequest(doc, sTransactionId, "Receipt");
  Leave(doc);
  Leave(doc);  // header
  Enter(doc, "body");
  Enter(doc, "TransferReceipt");
  doc.SetAttribute(doc.nGetMainPos(), "authenticate", "true");
  Child(doc, "ReceiptCode", bPositive ? "0" : "1");
  Leave(doc);
  Leave(doc);
}

void CEBICS::BuildHev(CXmlDocument& doc) {
  // Besides the explicit false flags, HEV writes no Revision, Version or ds namespace, unlike
  // AddRootAttributes.
  StartDocument(doc, false, false);
  doc.AddElement("ebicsHEVRequest");
  std::uint32_t iRoot = doc.nGetMainPos();
  doc.SetAttribute(iRoot, "xmlns", kHevNamespace);
  doc.SetAttribute(iRoot, "xmlns:xsi", kXsiNamespace);
  doc.SetAttribute(iRoot, "xsi:schemaLocation", std::string(kHevNamespace) + " ebics_hev.xsd");
  Child(doc, "HostID", m_sHostId);
}

}  // namespace NEbics
