// Parse plus one full traversal (every element name, every attribute name and
// value, every text) of SOAP envelopes, camt.053 statements and EBICS
// responses, for NXml::CXmlDocument in UTF-8 mode and in ANSI mode (the mode
// of the EBICS client and the host: the UTF-8 text is converted on the way
// in), pugixml and libxml2 in the same run; then each time as a ratio to the
// fastest peer. Run with --benchmark_repetitions=3
// --benchmark_enable_random_interleaving=true for medians of interleaved runs.
// Also: adding an element to a 50 MB document, and the memory a parsed
// document holds.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "xml/xmldocument.h"
#include "xmlpayloads.h"

#ifdef WS_BENCH_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

struct SDoc {
  const char* pszName;
  std::string sText;
};

std::vector<SDoc>& aDocs() {
  static std::vector<SDoc> a = [] {
    std::vector<SDoc> v;
    v.push_back({"soap_1MB", NXmlBench::sSoapDocument(1u << 20)});
    v.push_back({"camt053_1MB", NXmlBench::sStatementDocument(1u << 20)});
    v.push_back({"ebics_1MB", NXmlBench::sEbicsDocument(1u << 20)});
    v.push_back({"soap_50MB", NXmlBench::sSoapDocument(50u << 20)});
    v.push_back({"camt053_50MB", NXmlBench::sStatementDocument(50u << 20)});
    v.push_back({"ebics_50MB", NXmlBench::sEbicsDocument(50u << 20)});
    return v;
  }();
  return a;
}

// What a traversal reads, summed so that nothing is optimised away and the
// three libraries can be compared.
struct STally {
  std::size_t nElements = 0, nNameBytes = 0, nAttributes = 0, nValueBytes = 0, nTextBytes = 0;
};

// --- NXml ------------------------------------------------------------------

void WalkOurs(NXml::CXmlDocument& doc, STally& t) {
  std::string sScratch, sValue;
  doc.ResetPosition();
  for (;;) {
    if (!doc.FindElement()) {
      if (!doc.OutOfElement()) break;
      continue;
    }
    std::uint32_t i = doc.nGetMainPos();
    ++t.nElements;
    t.nNameBytes += doc.svGetTagName(i).size();
    std::size_t nCursor = 0;
    NXml::SAttributeView a;
    while (doc.bNextAttribute(i, nCursor, a)) {
      ++t.nAttributes;
      t.nNameBytes += a.svName.size();
      t.nValueBytes += doc.svDecode(a.svRawValue, sValue).size();
    }
    t.nTextBytes += doc.svGetData(i, sScratch).size();
    doc.IntoElement();
  }
}

// The same walk through the operations that return strings, as a caller who
// has not met the views writes it.
void WalkOursStrings(NXml::CXmlDocument& doc, STally& t) {
  doc.ResetPosition();
  for (;;) {
    if (!doc.FindElement()) {
      if (!doc.OutOfElement()) break;
      continue;
    }
    std::uint32_t i = doc.nGetMainPos();
    ++t.nElements;
    t.nNameBytes += doc.GetTagName().size();
    for (std::uint32_t n = 0;; ++n) {
      std::string sName = doc.GetAttributeName(i, n);
      if (sName.empty()) break;
      ++t.nAttributes;
      t.nNameBytes += sName.size();
      t.nValueBytes += doc.GetAttribute(i, sName).size();
    }
    t.nTextBytes += doc.GetData().size();
    doc.IntoElement();
  }
}

// bAnsi: an ANSI document given the UTF-8 text, as the EBICS client and the
// host hand over what they receive.
void BM_Ours(benchmark::State& state, const SDoc* pDoc, bool bAnsi, bool bStrings) {
  STally t;
  std::size_t nMemory = 0, nIndex = 0;
  for (auto _ : state) {
    // A fresh document each time, as the peers get.
    NXml::CXmlDocument doc(bAnsi ? 0 : NXml::kModeUtf8);
    if (!doc.SetDocument(pDoc->sText, NXml::kCodePageUtf8)) state.SkipWithError("parse failed");
    t = {};
    if (bStrings) {
      WalkOursStrings(doc, t);
    } else {
      WalkOurs(doc, t);
    }
    benchmark::DoNotOptimize(t);
    nMemory = doc.nMemoryBytes();
    nIndex = nMemory - doc.sGetText().capacity();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pDoc->sText.size()));
  state.counters["elements"] = static_cast<double>(t.nElements);
  state.counters["text_bytes"] = static_cast<double>(t.nTextBytes);
  // Memory held: text plus index, against the text size.
  state.counters["mem_ratio"] = static_cast<double>(nMemory) / static_cast<double>(pDoc->sText.size());
  state.counters["index_MB"] = static_cast<double>(nIndex) / (1024.0 * 1024.0);
}

// --- pugixml -----------------------------------------------------------------

#ifdef WS_BENCH_PUGIXML
void WalkPugi(const pugi::xml_document& doc, STally& t) {
  pugi::xml_node n = doc.first_child();
  while (n) {
    if (n.type() == pugi::node_element) {
      ++t.nElements;
      t.nNameBytes += std::char_traits<char>::length(n.name());
      for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        ++t.nAttributes;
        t.nNameBytes += std::char_traits<char>::length(a.name());
        t.nValueBytes += std::char_traits<char>::length(a.value());
      }
      for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
          t.nTextBytes += std::char_traits<char>::length(c.value());
      }
    }
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling()) n = n.parent();
    if (n) n = n.next_sibling();
  }
}

void BM_Pugixml(benchmark::State& state, const SDoc* pDoc) {
  STally t;
  for (auto _ : state) {
    pugi::xml_document doc;
    if (!doc.load_buffer(pDoc->sText.data(), pDoc->sText.size(), pugi::parse_default))
      state.SkipWithError("parse failed");
    t = {};
    WalkPugi(doc, t);
    benchmark::DoNotOptimize(t);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pDoc->sText.size()));
  state.counters["elements"] = static_cast<double>(t.nElements);
  state.counters["text_bytes"] = static_cast<double>(t.nTextBytes);
}
#endif

// --- libxml2 -----------------------------------------------------------------

std::size_t nLength(const xmlChar* p) {
  return p ? std::char_traits<char>::length(reinterpret_cast<const char*>(p)) : 0;
}

void WalkLibxml2(xmlDocPtr doc, STally& t) {
  xmlNodePtr n = xmlDocGetRootElement(doc);
  while (n) {
    if (n->type == XML_ELEMENT_NODE) {
      ++t.nElements;
      t.nNameBytes += nLength(n->name) + (n->ns && n->ns->prefix ? nLength(n->ns->prefix) + 1 : 0);
      for (xmlAttrPtr a = n->properties; a; a = a->next) {
        ++t.nAttributes;
        t.nNameBytes += nLength(a->name) + (a->ns && a->ns->prefix ? nLength(a->ns->prefix) + 1 : 0);
        if (a->children) t.nValueBytes += nLength(a->children->content);
      }
      for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
          t.nTextBytes += nLength(c->content);
      }
    }
    if (n->children && n->type == XML_ELEMENT_NODE) {
      n = n->children;
      continue;
    }
    while (n && !n->next) n = n->parent == reinterpret_cast<xmlNodePtr>(doc) ? nullptr : n->parent;
    if (n) n = n->next;
  }
}

void BM_Libxml2(benchmark::State& state, const SDoc* pDoc) {
  STally t;
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(pDoc->sText.data(), static_cast<int>(pDoc->sText.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!doc) {
      state.SkipWithError("parse failed");
      break;
    }
    t = {};
    WalkLibxml2(doc, t);
    benchmark::DoNotOptimize(t);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pDoc->sText.size()));
  state.counters["elements"] = static_cast<double>(t.nElements);
  state.counters["text_bytes"] = static_cast<double>(t.nTextBytes);
}

// --- Adding to a 50 MB document -------------------------------------------

// Adds an element near the start (so that almost the whole text and index
// move) and removes it again: no reparse, the index is shifted.
void BM_OursAddTo50MB(benchmark::State& state, const SDoc* pDoc) {
  NXml::CXmlDocument doc(NXml::kModeUtf8);
  doc.SetDocument(pDoc->sText, NXml::kCodePageUtf8);
  doc.ResetPosition();
  doc.FindElement();
  doc.IntoElement();
  doc.FindElement();
  for (auto _ : state) {
    doc.AddElement("Added", "", "value", NXml::kAddNoLineBreak);
    doc.RemoveElement();
  }
}

// Collects CPU times per benchmark name to print the ratios at the end.
class CRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // One figure per benchmark: its median when repeated, else its only run.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool bMedian = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (bMedian || r.run_type == Run::RT_Iteration) m_times[r.run_name.str()] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    // CPU time: the machine is shared, so wall time says more about the others.
    std::printf(
        "\nParse + traversal, CPU time as a ratio to the fastest peer (pugixml, libxml2),\n"
        "and of the ANSI mode to the UTF-8 mode:\n");
    std::printf("%-14s %10s %10s %12s %10s %10s %10s\n", "document", "NXml", "NXml_ansi", "NXml_strings",
                "pugixml", "libxml2", "ansi/utf8");
    for (const SDoc& d : aDocs()) {
      double tOurs = tTime("NXml/", d), tAnsi = tTime("NXml_ansi/", d), tStrings = tTime("NXml_strings/", d);
      double tPugi = tTime("pugixml/", d), tLib = tTime("libxml2/", d);
      double tFastest = std::min(tPugi > 0 ? tPugi : 1e300, tLib > 0 ? tLib : 1e300);
      auto ratio = [&](double t) { return t > 0 && tFastest < 1e300 ? t / tFastest : 0.0; };
      std::printf("%-14s %10.2f %10.2f %12.2f %10.2f %10.2f %10.2f\n", d.pszName, ratio(tOurs), ratio(tAnsi),
                  ratio(tStrings), ratio(tPugi), ratio(tLib), tOurs > 0 ? tAnsi / tOurs : 0.0);
    }
  }

 private:
  double tTime(const std::string& sPrefix, const SDoc& d) const {
    auto it = m_times.find(sPrefix + d.pszName);
    return it == m_times.end() ? 0 : it->second;
  }
  std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  xmlInitParser();
  for (const SDoc& d : aDocs()) {
    const SDoc* p = &d;
    auto unit = d.sText.size() > (8u << 20) ? benchmark::kMillisecond : benchmark::kMicrosecond;
    benchmark::RegisterBenchmark((std::string("NXml/") + d.pszName).c_str(), BM_Ours, p, false, false)
        ->Unit(unit);
    benchmark::RegisterBenchmark((std::string("NXml_strings/") + d.pszName).c_str(), BM_Ours, p, false, true)
        ->Unit(unit);
    benchmark::RegisterBenchmark((std::string("NXml_ansi/") + d.pszName).c_str(), BM_Ours, p, true, false)
        ->Unit(unit);
#ifdef WS_BENCH_PUGIXML
    benchmark::RegisterBenchmark((std::string("pugixml/") + d.pszName).c_str(), BM_Pugixml, p)->Unit(unit);
#endif
    benchmark::RegisterBenchmark((std::string("libxml2/") + d.pszName).c_str(), BM_Libxml2, p)->Unit(unit);
  }
  for (const SDoc& d : aDocs()) {
    if (d.sText.size() > (8u << 20)) {
      benchmark::RegisterBenchmark((std::string("NXml_add_element/") + d.pszName).c_str(), BM_OursAddTo50MB,
                                   &d)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  xmlCleanupParser();
  return 0;
}
