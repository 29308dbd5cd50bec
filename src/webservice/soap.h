// CSoap: a SOAP envelope document. It builds an envelope (SOAP 1.1 or 1.2),
// adds an operation with its parameters or fills those of an existing one,
// writes a fault, and loads an envelope received or written by hand,
// remembering where its parts are:
//   "s-enveloppe", "s-header", "s-body", "s-operation" (the first element of
//   the body), "h-<name>" (header entries and other children of the
//   envelope), "o-<name>" (children of the operation), "p-<name>"
//   (grandchildren of the operation), names lower-cased, the first element of
//   a name kept.
// Failing operations return false; eLastError() tells why.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "webservice/hostvariant.h"
#include "xml/xmldocument.h"

namespace NWebService {

inline constexpr std::string_view kSoap11EnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kSoap12EnvelopeNs = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

enum class ESoapVersion { k11, k12 };

// Empty data for AddElement: a bare {} would pick its number overload and write "0".
inline constexpr std::string_view kNoData{};

// Fault codes by number (SetFault).
inline constexpr int kFaultVersionMismatch = 0;
inline constexpr int kFaultMustUnderstand = 1;
inline constexpr int kFaultDataEncodingUnknown = 2;
inline constexpr int kFaultSender = 3;
inline constexpr int kFaultReceiver = 4;

// State flags.
inline constexpr std::uint32_t kSoapEnvelopeKnown = 1;
inline constexpr std::uint32_t kSoapHeaderPresent = 2;
inline constexpr std::uint32_t kSoapBodyKnown = 4;

enum class ESoapError {
  kNone,
  kNotEnvelope,     // no root "Envelope", or a second Header or Body
  kNoBody,          // no Body below the envelope
  kNoOperation,     // the operation element is not in the body
  kInvalidName,     // an operation or parameter name that is no XML name (sErrorName)
  kUnknownFault,    // a fault code number outside the table
  kDocumentFailed,  // the document refused an addition
};

// The reason of a fault: its text and the Windows language identifier of
// that text (0x040C French, 0x0409 English...).
struct SSoapReason {
  std::string sText;
  std::uint32_t nLanguageId = 0;
};

// A fault as read from a body, in either version's form.
struct SSoapFault {
  std::string sCode;     // as written, prefix included ("soap:Server", "env:Sender")
  std::string sSubcode;  // SOAP 1.2 Subcode/Value, when present
  std::string sReason;   // faultstring, or the first Reason/Text
  std::string sDetail;   // the raw content of detail or Detail
};

// Parameters by name; values are written as their text.
using TSoapValues = std::map<std::string, CHostVariant>;

class CSoap : public NXml::CXmlDocument {
 public:
  // nMode as CXmlDocument: 0 for texts in the host's code page, NXml::kModeUtf8.
  explicit CSoap(std::uint8_t nMode = 0);
  ~CSoap() override;

  // Slot 1: a new document: the XML declaration naming the charset (1
  // us_ascii, 2 utf-8, 3 utf-7, 4 iso-8859-1, 5 unicode-utf-8, 6
  // unicode-utf-7; 0 and unknown numbers stand for 4), the envelope with
  // the prefix "env" declared for the version's namespace and "xml", and an
  // empty body. The cursor ends on the body.
  virtual void CreateEnvelope(int nCharset, ESoapVersion eVersion = ESoapVersion::k11);
  // Slot 2: "xmlns:<prefix>" (an empty prefix: "xmlns") on the envelope; the
  // cursor does not move.
  virtual void DeclareNamespace(std::string_view svPrefix, std::string_view svNamespace);
  // Slot 3: a fault as the last child of the body, in the form of the
  // envelope's version; pDetail (may be null) goes inside its detail.
  virtual bool SetFault(int nCode, const SSoapReason& reason, const NXml::CXmlDocument* pDetail);
  // Slot 4: names the element at the main position while a loaded document
  // is walked, and returns the level of its children (see soap.cpp).
  virtual int MarkPosition(int nLevel, std::string_view svHeaderName, std::string_view svBodyName);
  // Slot 5: a Header element before the current element (the body, right
  // after CreateEnvelope), remembered as "s-header".
  virtual bool AddHeader();

  // Parses the text (code page as SetDocument) and checks the envelope. A
  // parse failure or a document that is no envelope gives false.
  bool bLoad(std::string_view svText, std::uint32_t nCodePage = NXml::kCodePageAnsi);
  // The cursor on the body (parent: the envelope); false without one.
  bool bGoToBody();
  // Adds "<prefix:operation>" with one child per parameter (name order) as
  // the last child of the body, its namespace the service namespace, else
  // the default one. An operation name without a prefix gets "ser". Names
  // must be XML names; the prefix may not be the envelope's, "xml" or "xmlns".
  bool bAddOperation(std::string_view svDefaultNs, std::string_view svOperation, const TSoapValues& mParams,
                     std::string_view svServiceNs);
  // Sets the text of the operation's children named by the parameters,
  // adding those that are missing. The operation is found by its tag, or by
  // its name without prefix when the name has none.
  bool bFillOperation(std::string_view svOperation, const TSoapValues& mParams);
  // The fault in the body; false when the body holds none.
  bool bReadFault(SSoapFault& out);

  const std::string& sEnvelopePrefix() const { return m_sEnvelopePrefix; }
  const std::string& sEnvelopeNamespace() const { return m_sEnvelopeNamespace; }
  const std::string& sOperationNamespace() const { return m_sOperationNamespace; }
  ESoapVersion eVersion() const;
  // Prefix -> the namespaces declared for it, in document order.
  const std::map<std::string, std::vector<std::string>>& Declarations() const { return m_declarations; }
  // The first namespace declared for the prefix; empty when none.
  std::string sNamespaceOf(std::string_view svPrefix) const;
  std::uint32_t dwState() const { return m_dwState; }
  ESoapError eLastError() const { return m_eError; }
  const std::string& sErrorName() const { return m_sErrorName; }

 private:
  bool bCheckEnvelope();
  void RecordDeclarations(std::uint32_t iPos, std::string_view svRootPrefix);
  bool bSaveFirst(const std::string& sName);
  bool bFail(ESoapError e, std::string_view svName = {});
  bool bCheckName(std::string_view svName, bool bQualified);
  std::uint32_t nFindChild(std::uint32_t iParent, std::string_view svName) const;

  std::string m_sEnvelopePrefix;
  std::string m_sEnvelopeNamespace;
  std::string m_sOperationNamespace;
  std::map<std::string, std::vector<std::string>> m_declarations;
  std::set<std::string> m_marked;  // names saved by the walk (the first element keeps a name)
  std::uint32_t m_dwState = 0;
  std::uint32_t m_iEnvelope = 0;
  ESoapError m_eError = ESoapError::kNone;
  std::string m_sErrorName;
  // While a document is checked: a second Header or Body fails it.
  int m_nHeaders = 0;
  int m_nBodies = 0;
};

// True when the UTF-8 text is an XML Name that namespaces accept: a name
// without ":", or (bQualified) a prefix, ":" and a name.
bool bIsXmlNcName(std::string_view svUtf8);
bool bIsXmlQName(std::string_view svUtf8);
// True when the namespace is the SOAP 1.1 or 1.2 envelope namespace, in any
// case, with or without its final "/".
bool bIsSoapEnvelopeNs(std::string_view svNs, ESoapVersion& eVersion);

}  // namespace NWebService
