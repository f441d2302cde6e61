/*
 * Turns a PDF held in memory into a PDF/A-3b file by loading it with qpdf and adding to its
 * catalogue and trailer, then writing it back to memory. make_pdfa3 reads an ICC colour profile
 * from disk first, converts the metadata timestamp once into 14 digits, and uses those digits for
 * both the PDF date strings and the XMP dates, so the two always agree. When the metadata carries
 * e-invoice XML, the XML is attached as factur-x.xml and the XMP declares the fx: properties
 * describing it. Every failure becomes a "pdf_assemble" error rather than an exception.
 */
#include "sales/pdf/pdfa.h"

#include <fstream>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <sstream>

#include "common/encoding.h"

namespace velkor::sales::pdf {
namespace {

// Debian's icc-profiles-free; a setting can point elsewhere.
std::string icc_profile_path() {
  // An environment variable that is set and non-empty wins over the default path.
  if (const char* p = std::getenv("VELKOR_ICC_PROFILE"); p && *p) return p;
  return "/usr/share/color/icc/sRGB.icc";
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields an empty string, which make_pdfa3 treats the same as an
  // absent profile.
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The digits of "2026-12-15", "2026-12-15T10:11:12Z" or "…T10:11:12.345+00:00" as
// year, month, day, hour, minute, second (UTC; the stored times are UTC).
std::string digits_of(const std::string& iso) {
  std::string d;
  // Only the first 19 characters count, so fractions and any zone offset are dropped:
  // "2026-12-15T09:30:00.123Z" gives "20261215093000", and "2026-12-15" is padded to
  // "20261215000000".
  for (char c : iso.substr(0, 19))
    if (c >= '0' && c <= '9') d += c;
  while (d.size() < 14) d += '0';
  return d.substr(0, 14);
}

// "20261215093000" becomes "D:20261215093000+00'00'".
std::string pdf_date(const std::string& digits) { return "D:" + digits + "+00'00'"; }

// Expects the 14 digits from digits_of; "20261215093000" becomes "2026-12-15T09:30:00+00:00".
std::string xmp_date(const std::string& d) {
  return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + "T" + d.substr(8, 2) + ":" + d.substr(10, 2) +
         ":" + d.substr(12, 2) + "+00:00";
}

// PDF/A identification, the document information mirrored, and for e-invoices the
// extension schema that declares the fx: properties, as PDF/A demands for any
// property outside the predefined schemas.
std::string xmp_packet(const PdfMeta& meta, const std::string& date) {
  std::ostringstream x;
  x << "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
       "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
       "<pdfaid:part>3</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n</rdf:Description>\n"
       "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
       "<dc:format>application/pdf</dc:format>\n";
  // Title and subject pass through markup_escape because they are user text inside XML; they are
  // left out entirely when empty, matching the Info dictionary.
  if (!meta.title.empty())
    x << "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" << markup_escape(meta.title)
      << "</rdf:li></rdf:Alt></dc:title>\n";
  if (!meta.subject.empty())
    x << "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" << markup_escape(meta.subject)
      << "</rdf:li></rdf:Alt></dc:description>\n";
  x << "</rdf:Description>\n"
       "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
       "<pdf:Producer>Velkor</pdf:Producer>\n</rdf:Description>\n"
       "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
       "<xmp:CreatorTool>Velkor</xmp:CreatorTool>\n<xmp:CreateDate>"
    << date << "</xmp:CreateDate>\n<xmp:ModifyDate>" << date << "</xmp:ModifyDate>\n<xmp:MetadataDate>" << date
    << "</xmp:MetadataDate>\n</rdf:Description>\n";
  if (meta.einvoice_xml) {
    // These fixed values must stay in step with the attachment's name and description written in
    // make_pdfa3.
    x << "<rdf:Description rdf:about=\"\" xmlns:fx=\"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#\">\n"
         "<fx:DocumentType>INVOICE</fx:DocumentType>\n<fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>\n"
         "<fx:Version>1.0</fx:Version>\n<fx:ConformanceLevel>EN 16931</fx:ConformanceLevel>\n</rdf:Description>\n"
         "<rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\" "
         "xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\" "
         "xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n"
         "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType=\"Resource\">\n"
         "<pdfaSchema:schema>Factur-X PDFA Extension Schema</pdfaSchema:schema>\n"
         "<pdfaSchema:namespaceURI>urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#</pdfaSchema:namespaceURI>\n"
         "<pdfaSchema:prefix>fx</pdfaSchema:prefix>\n<pdfaSchema:property><rdf:Seq>\n";
    const char* props[][2] = {{"DocumentFileName", "The name of the embedded XML document"},
                              {"DocumentType", "The type of the hybrid document in capital letters, e.g. INVOICE"},
                              {"Version", "The actual version of the standard applying to the embedded XML document"},
                              {"ConformanceLevel", "The conformance level of the embedded XML document"}};
    // Each property gets an entry with value type Text and category external; the descriptions are
    // constants and are not escaped.
    for (const auto& p : props)
      x << "<rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>" << p[0]
        << "</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType>"
           "<pdfaProperty:category>external</pdfaProperty:category><pdfaProperty:description>"
        << p[1] << "</pdfaProperty:description></rdf:li>\n";
    x << "</rdf:Seq></pdfaSchema:property>\n</rdf:li></rdf:Bag></pdfaExtension:schemas>\n</rdf:Description>\n";
  }
  x << "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  return x.str();
}

}  // namespace

Result<std::string> make_pdfa3(const std::string& cairo_pdf, const PdfMeta& meta) {
  // The profile is checked before the input is parsed, so a missing profile is reported even for
  // an unreadable input PDF.
  const std::string icc = read_file(icc_profile_path());
  if (icc.empty()) return make_error("pdf_assemble", "Das Farbprofil für PDF/A fehlt (" + icc_profile_path() + ").");
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // qpdf throws on input that is not a readable PDF; the catch below turns that into the error
    // result.
    pdf.processMemoryFile("beleg.pdf", cairo_pdf.data(), cairo_pdf.size());
    QPDFObjectHandle root = pdf.getRoot();
    // An empty timestamp falls back to a fixed date, so the output stays deterministic;
    // "2000-01-01" yields "D:20000101000000+00'00'".
    const std::string digits = digits_of(meta.created.empty() ? "2000-01-01" : meta.created);

    // A fresh dictionary replaces the input's /Info as a whole, so only the keys set here survive,
    // and they mirror the XMP packet.
    QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    if (!meta.title.empty()) info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(meta.title));
    if (!meta.subject.empty()) info.replaceKey("/Subject", QPDFObjectHandle::newUnicodeString(meta.subject));
    info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString("Velkor"));
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString("Velkor"));
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(pdf_date(digits)));
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(pdf_date(digits)));
    pdf.getTrailer().replaceKey("/Info", info);

    // The XMP dates come from the same digits as /CreationDate and /ModDate, so the two date forms
    // cannot drift apart.
    QPDFObjectHandle metadata = QPDFObjectHandle::newStream(&pdf, xmp_packet(meta, xmp_date(digits)));
    metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    root.replaceKey("/Metadata", metadata);

    QPDFObjectHandle profile = QPDFObjectHandle::newStream(&pdf, icc);
    // /N 3 declares three colour components, as an RGB profile has.
    profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
    intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
    intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFA1"));
    intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/Info", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/RegistryName", QPDFObjectHandle::newString("http://www.color.org"));
    intent.replaceKey("/DestOutputProfile", profile);
    QPDFObjectHandle intents = QPDFObjectHandle::newArray();
    // The output intent is made an indirect object and put in a one-element /OutputIntents array
    // on the catalogue.
    intents.appendItem(pdf.makeIndirectObject(intent));
    root.replaceKey("/OutputIntents", intents);

    if (meta.einvoice_xml) {
      // The attachment gets the MIME subtype and the same dates as the document.
      auto ef = QPDFEFStreamObjectHelper::createEFStream(pdf, *meta.einvoice_xml);
      ef.setSubtype("text/xml").setCreationDate(pdf_date(digits)).setModDate(pdf_date(digits));
      auto spec = QPDFFileSpecObjectHelper::createFileSpec(pdf, "factur-x.xml", ef);
      spec.setDescription("Factur-X/ZUGFeRD Invoice (EN 16931)");
      QPDFObjectHandle spec_object = spec.getObjectHandle();
      // The file specification is marked as the invoice data, and the same object is both
      // registered under "factur-x.xml" in the embedded-files tree and listed in the catalogue's
      // /AF, not a copy of it.
      spec_object.replaceKey("/AFRelationship", QPDFObjectHandle::newName("/Data"));
      QPDFEmbeddedFileDocumentHelper files(pdf);
      files.replaceEmbeddedFile("factur-x.xml", spec);
      QPDFObjectHandle af = QPDFObjectHandle::newArray();
      af.appendItem(spec_object);
      root.replaceKey("/AF", af);
    }

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Object streams are disabled, so every object is written as a plain top-level object; the
    // test checks that no /ObjStm appears.
    writer.setObjectStreamMode(qpdf_o_disable);
    // The file ID is derived from the content, and all dates come from meta.created, so equal
    // input gives equal bytes.
    writer.setDeterministicID(true);
    // Raises the version Cairo writes (1.5 in render_pdf) to 1.7, the base of PDF/A-3.
    writer.setMinimumPDFVersion("1.7");
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception& e) {
    // qpdf's own message is appended after the German text.
    return make_error("pdf_assemble", std::string("Das PDF ließ sich nicht zusammensetzen: ") + e.what());
  }
}

}  // namespace velkor::sales::pdf
