/*
 * Writes the XML of a SOAP request and takes the result out of an answer. buildRequest assembles
 * the text by hand and passes the parameter values and the service namespace through
 * appendEscaped, which checks them as UTF-8 while copying. readResponse lets pugixml parse the
 * answer, finds Envelope and Body by local name and namespace whatever their prefix, and then
 * decides between fault, result, status error and unknown answer. pugixml does not resolve
 * namespaces, so small helpers here do.
 */
#include "platform/soap/soap_envelope.h"

#include "platform/soap/soap_error.h"

#include <pugixml.hpp>

#include <cstring>

namespace platform::soap {

namespace {

// Decodes one UTF-8 sequence at s[i]; returns the code point, or -1 when malformed
// (overlong forms, surrogates and values above U+10FFFF included).
long decodeUtf8(std::string_view s, size_t& i)
{
    // The lead byte gives the length and the first bits, and each following byte adds six more. C3
    // A9 gives 3, then 3 * 64 + 41 = 233, which is U+00E9. i moves only on success.
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) { ++i; return b; }
    int len = 0;
    long cp = 0;
    if ((b & 0xE0) == 0xC0) { len = 2; cp = b & 0x1F; }
    else if ((b & 0xF0) == 0xE0) { len = 3; cp = b & 0x0F; }
    else if ((b & 0xF8) == 0xF0) { len = 4; cp = b & 0x07; }
    else return -1;
    // A sequence cut off by the end of the text is malformed, and its missing bytes must not be
    // read.
    if (i + len > s.size()) return -1;
    for (int k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Only the shortest form of a scalar value is UTF-8.
    static const long least[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 would decode to 0, below 0x80, the least value for two bytes, and is refused.
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += len;
    return cp;
}

void appendEscaped(std::string& out, std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const long cp = decodeUtf8(text, i);
        if (cp < 0)
            throw SoapError(SoapErrorKind::Request, "SOAP request: a parameter is not UTF-8 text");
        // XML 1.0 has no way to write the other control characters, U+FFFE or U+FFFF, not even as
        // character references, so they are refused instead of escaped.
        const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                             (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
        if (!allowed)
            throw SoapError(SoapErrorKind::Request,
                            "SOAP request: a parameter holds a character XML cannot carry");
        switch (cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        // i already stands behind the sequence, so its bytes are copied unchanged.
        default: out.append(text.substr(start, i - start));
        }
    }
}

std::string_view prefixOf(std::string_view qname)
{
    const size_t colon = qname.find(':');
    return colon == std::string_view::npos ? std::string_view{} : qname.substr(0, colon);
}

std::string_view localName(std::string_view qname)
{
    const size_t colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// The namespace URI an element's prefix is bound to, looking up its ancestors.
std::string namespaceOf(pugi::xml_node node)
{
    // For "s:Body" the attribute looked for is "xmlns:s", for "Body" it is "xmlns". The search
    // starts at the node itself because the nearest declaration overrides outer ones. An
    // undeclared prefix gives "", which isSoap never matches.
    const std::string_view prefix = prefixOf(node.name());
    const std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
        if (const pugi::xml_attribute a = n.attribute(attr.c_str())) return a.value();
    }
    return {};
}

bool isSoap(pugi::xml_node node, std::string_view name)
{
    return localName(node.name()) == name && namespaceOf(node) == kEnvelopeNamespace;
}

pugi::xml_node firstElement(pugi::xml_node node)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return c;
    return {};
}

pugi::xml_node childByLocalName(pugi::xml_node node, std::string_view name)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c.name()) == name) return c;
    return {};
}

std::string textOf(pugi::xml_node node)
{
    // Joins the text and CDATA pieces directly under the node: text "a" followed by a CDATA
    // section "b" gives "ab". Text inside child elements is left out, and a null node gives "".
    std::string text;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
    return text;
}

}  // namespace

std::string buildRequest(std::string_view serviceNamespace, std::string_view operation,
                         const Params& params)
{
    std::string out;
    out.reserve(256 + operation.size() * 2);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<SOAP-ENV:Body><ns1:";
    out += operation;
    out += " xmlns:ns1=\"";
    std::string ns;
    appendEscaped(ns, serviceNamespace);
    // The namespace stands in a quoted attribute, and appendEscaped leaves quotes alone. They are
    // replaced after it, since the & of an earlier &quot; would be escaped a second time.
    for (char c : ns) out += c == '"' ? std::string("&quot;") : std::string(1, c);
    out += "\"";
    if (params.empty()) {
        out += "/>";
    } else {
        out += ">";
        for (const auto& [name, value] : params) {
            out += "<" + name + ">";
            appendEscaped(out, value);
            out += "</" + name + ">";
        }
        out += "</ns1:";
        out += operation;
        out += ">";
    }
    out += "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return out;
}

std::string readResponse(int httpStatus, std::string_view body)
{
    // The reader never loads or expands entities of a document type declaration; a SOAP
    // message must not carry one at all, so an answer with one is refused.
    pugi::xml_document doc;
    // parse_doctype keeps a declaration as a node; without it the loop below would find none.
    // parse_ws_pcdata_single keeps blank text that is its parent's only child, so a result of a
    // single space is not lost.
    const pugi::xml_parse_result parsed = doc.load_buffer(
        body.data(), body.size(), pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype);
    if (parsed)
        for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_doctype)
                throw SoapError(SoapErrorKind::NotEnvelope, "the answer carries a document type declaration",
                                httpStatus);
    pugi::xml_node bodyNode;
    if (parsed) {
        const pugi::xml_node envelope = doc.document_element();
        if (envelope && isSoap(envelope, "Envelope")) {
            bodyNode = childByLocalName(envelope, "Body");
            // A Body from another namespace counts as no Body.
            if (bodyNode && !isSoap(bodyNode, "Body")) bodyNode = {};
        }
    }
    if (bodyNode) {
        const pugi::xml_node first = firstElement(bodyNode);
        // Looked at before the status, since SOAP 1.1 sends its faults with HTTP status 500.
        if (first && isSoap(first, "Fault")) {
            const std::string code = textOf(childByLocalName(first, "faultcode"));
            const std::string text = textOf(childByLocalName(first, "faultstring"));
            std::string message = "SOAP fault: " + (text.empty() ? std::string("(no text)") : text);
            if (!code.empty()) message += " [" + code + "]";
            throw SoapError(SoapErrorKind::Fault, message, httpStatus, code, text);
        }
        if (httpStatus == 200) {
            if (!first) return {};
            // The first element wraps the result: if Body holds addResponse, and that holds a
            // child with the text 5, the result is "5". Without such a child firstElement gives a
            // null node and the result is empty.
            return textOf(firstElement(first));
        }
    }
    // The status goes ahead of the envelope error, so an HTML page sent with 404 is reported as
    // HTTP status 404.
    if (httpStatus != 200)
        throw SoapError(SoapErrorKind::HttpStatus,
                        "HTTP status " + std::to_string(httpStatus) + " from the SOAP service", httpStatus);
    throw SoapError(SoapErrorKind::NotEnvelope, "the answer is not a SOAP envelope", httpStatus);
}

}  // namespace platform::soap
