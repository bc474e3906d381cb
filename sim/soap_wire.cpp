#include "soap_wire.h"

#include <pugixml.hpp>

#include <sstream>

namespace sim {

namespace {

constexpr const char* kSoapEnv = "http://schemas.xmlsoap.org/soap/envelope/";

Service makeTenderFile()
{
    return Service{"tenderFile",
                   VESSOLY_NS_TENDERFILE,
                   {
                       {"getResponse", {"bidforId", "requestId"}},
                       {"getTenderList", {"supplierOrgId", "token"}},
                       {"deleteResponse", {"bidforId", "requestId"}},
                       {"saveResponse", {"bidforId", "requestId", "content"}},
                       {"getAllRequests", {"packageId", "supplierOrgId", "updateVersion"}},
                       {"getResponseTree", {"packageId", "supplierOrgId", "updateVersion", "token"}},
                       {"getAllRequestsV2", {"packageId", "supplierOrgId"}},
                       {"getServerDate", {}},
                       {"queryQrCode", {"packageId", "supplierOrgId", "md5"}},
                       {"getOfferData", {"packageId", "supplierOrgId"}},
                       {"saveOfferContent", {"bidforId", "offerContent"}},
                       {"saveAllResponses", {"bidforId", "saveContent"}},
                   }};
}

Service makeClientLogin()
{
    return Service{"clientLoginService",
                   VESSOLY_NS_CLIENTLOGIN,
                   {
                       {"findPassWord", {"arg0", "arg1", "arg2", "arg3", "arg4"}},
                       {"verification", {"arg0"}},
                       {"findCaNo", {"arg0", "arg1", "arg2", "arg3"}},
                   }};
}

std::string_view localName(std::string_view qname)
{
    const size_t colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

std::string namespaceOf(pugi::xml_node node)
{
    const std::string_view name = node.name();
    const size_t colon = name.find(':');
    const std::string attr =
        colon == std::string_view::npos ? std::string("xmlns") : "xmlns:" + std::string(name.substr(0, colon));
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent())
        if (const pugi::xml_attribute a = n.attribute(attr.c_str())) return a.value();
    return {};
}

std::vector<pugi::xml_node> elements(pugi::xml_node node)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) out.push_back(c);
    return out;
}

std::string textOf(pugi::xml_node node)
{
    std::string text;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
    return text;
}

std::string join(const std::vector<std::string>& names)
{
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return "(" + s + ")";
}

std::string save(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

pugi::xml_node envelopeBody(pugi::xml_document& doc)
{
    doc.append_child(pugi::node_declaration).append_attribute("version") = "1.0";
    doc.first_child().append_attribute("encoding") = "UTF-8";
    pugi::xml_node env = doc.append_child("soap:Envelope");
    env.append_attribute("xmlns:soap") = kSoapEnv;
    return env.append_child("soap:Body");
}

}  // namespace

const Operation* Service::find(std::string_view operation) const
{
    for (const auto& op : operations)
        if (op.name == operation) return &op;
    return nullptr;
}

const Service& tenderFileService()
{
    static const Service s = makeTenderFile();
    return s;
}

const Service& clientLoginService()
{
    static const Service s = makeClientLogin();
    return s;
}

const Service* serviceByName(std::string_view name)
{
    if (name == tenderFileService().name) return &tenderFileService();
    if (name == clientLoginService().name) return &clientLoginService();
    return nullptr;
}

ParsedCall parseCall(const Service& service, std::string_view body)
{
    ParsedCall call;
    pugi::xml_document doc;
    if (!doc.load_buffer(body.data(), body.size(), pugi::parse_default | pugi::parse_ws_pcdata_single)) {
        call.error = "the request is not XML";
        return call;
    }
    const pugi::xml_node env = doc.document_element();
    if (localName(env.name()) != "Envelope" || namespaceOf(env) != kSoapEnv) {
        call.error = "the request is not a SOAP 1.1 envelope";
        return call;
    }
    pugi::xml_node bodyNode;
    for (pugi::xml_node c : elements(env)) {
        if (localName(c.name()) == "Header" && namespaceOf(c) == kSoapEnv) continue;
        if (localName(c.name()) == "Body" && namespaceOf(c) == kSoapEnv && !bodyNode) {
            bodyNode = c;
            continue;
        }
        call.error = std::string("unexpected element in the envelope: ") + c.name();
        return call;
    }
    if (!bodyNode) {
        call.error = "the envelope has no Body";
        return call;
    }
    const auto inBody = elements(bodyNode);
    if (inBody.size() != 1) {
        call.error = "the Body must hold exactly one operation element";
        return call;
    }
    const pugi::xml_node opNode = inBody.front();
    call.operation = std::string(localName(opNode.name()));
    if (namespaceOf(opNode) != service.xmlNamespace) {
        call.error = "operation " + call.operation + " is not in the namespace of " + service.name +
                     " (got \"" + namespaceOf(opNode) + "\")";
        return call;
    }
    const Operation* op = service.find(call.operation);
    if (!op) {
        call.error = "unknown operation " + call.operation + " of " + service.name;
        return call;
    }
    std::vector<std::string> got;
    bool qualified = false;
    for (pugi::xml_node p : elements(opNode)) {
        got.emplace_back(p.name());
        if (!namespaceOf(p).empty()) qualified = true;
        call.params.emplace_back(p.name(), textOf(p));
    }
    if (qualified) {
        call.error = "parameters of " + call.operation + " must be unqualified";
        return call;
    }
    if (got != op->params) {
        call.error = "parameters of " + call.operation + " do not match: expected " + join(op->params) +
                     ", got " + join(got);
        return call;
    }
    return call;
}

std::string responseEnvelope(const Service& service, std::string_view operation, std::string_view result)
{
    pugi::xml_document doc;
    pugi::xml_node body = envelopeBody(doc);
    pugi::xml_node resp = body.append_child(("ns2:" + std::string(operation) + "Response").c_str());
    resp.append_attribute("xmlns:ns2") = service.xmlNamespace.c_str();
    resp.append_child("return").append_child(pugi::node_pcdata).set_value(std::string(result).c_str());
    return save(doc);
}

std::string faultEnvelope(std::string_view code, std::string_view text)
{
    pugi::xml_document doc;
    pugi::xml_node fault = envelopeBody(doc).append_child("soap:Fault");
    fault.append_child("faultcode").append_child(pugi::node_pcdata).set_value(std::string(code).c_str());
    fault.append_child("faultstring").append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
    return save(doc);
}

std::string wsdl(const Service& service, std::string_view endpoint)
{
    pugi::xml_document doc;
    doc.append_child(pugi::node_declaration).append_attribute("version") = "1.0";
    doc.first_child().append_attribute("encoding") = "UTF-8";
    pugi::xml_node defs = doc.append_child("wsdl:definitions");
    const std::string& ns = service.xmlNamespace;
    defs.append_attribute("name") = service.name.c_str();
    defs.append_attribute("targetNamespace") = ns.c_str();
    defs.append_attribute("xmlns:wsdl") = "http://schemas.xmlsoap.org/wsdl/";
    defs.append_attribute("xmlns:soap") = "http://schemas.xmlsoap.org/wsdl/soap/";
    defs.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    defs.append_attribute("xmlns:tns") = ns.c_str();

    pugi::xml_node schema = defs.append_child("wsdl:types").append_child("xsd:schema");
    schema.append_attribute("targetNamespace") = ns.c_str();
    schema.append_attribute("elementFormDefault") = "unqualified";
    auto addElement = [&](const std::string& name, const std::vector<std::string>& fields) {
        pugi::xml_node el = schema.append_child("xsd:element");
        el.append_attribute("name") = name.c_str();
        pugi::xml_node seq = el.append_child("xsd:complexType").append_child("xsd:sequence");
        for (const auto& f : fields) {
            pugi::xml_node e = seq.append_child("xsd:element");
            e.append_attribute("name") = f.c_str();
            e.append_attribute("type") = "xsd:string";
            e.append_attribute("minOccurs") = "0";
        }
    };
    for (const auto& op : service.operations) {
        addElement(op.name, op.params);
        addElement(op.name + "Response", {"return"});
    }
    for (const auto& op : service.operations) {
        for (const std::string& name : {op.name, op.name + "Response"}) {
            pugi::xml_node msg = defs.append_child("wsdl:message");
            msg.append_attribute("name") = name.c_str();
            pugi::xml_node part = msg.append_child("wsdl:part");
            part.append_attribute("name") = "parameters";
            part.append_attribute("element") = ("tns:" + name).c_str();
        }
    }
    const std::string portType = service.name + "PortType";
    const std::string binding = service.name + "SoapBinding";
    pugi::xml_node pt = defs.append_child("wsdl:portType");
    pt.append_attribute("name") = portType.c_str();
    for (const auto& op : service.operations) {
        pugi::xml_node o = pt.append_child("wsdl:operation");
        o.append_attribute("name") = op.name.c_str();
        o.append_child("wsdl:input").append_attribute("message") = ("tns:" + op.name).c_str();
        o.append_child("wsdl:output").append_attribute("message") = ("tns:" + op.name + "Response").c_str();
    }
    pugi::xml_node b = defs.append_child("wsdl:binding");
    b.append_attribute("name") = binding.c_str();
    b.append_attribute("type") = ("tns:" + portType).c_str();
    pugi::xml_node sb = b.append_child("soap:binding");
    sb.append_attribute("style") = "document";
    sb.append_attribute("transport") = "http://schemas.xmlsoap.org/soap/http";
    for (const auto& op : service.operations) {
        pugi::xml_node o = b.append_child("wsdl:operation");
        o.append_attribute("name") = op.name.c_str();
        o.append_child("soap:operation").append_attribute("soapAction") = "";
        o.append_child("wsdl:input").append_child("soap:body").append_attribute("use") = "literal";
        o.append_child("wsdl:output").append_child("soap:body").append_attribute("use") = "literal";
    }
    pugi::xml_node svc = defs.append_child("wsdl:service");
    svc.append_attribute("name") = service.name.c_str();
    pugi::xml_node port = svc.append_child("wsdl:port");
    port.append_attribute("name") = (service.name + "Port").c_str();
    port.append_attribute("binding") = ("tns:" + binding).c_str();
    port.append_child("soap:address").append_attribute("location") = std::string(endpoint).c_str();
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

}  // namespace sim
