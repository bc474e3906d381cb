/*
 * Serves the price pages as one HTML template filled in for each request. A route picks the page
 * kind and package id from the path, the lookup supplies the package, and pageHtml puts its offer
 * and column heads into the template as script data. From then on the script in the browser does
 * the work: it draws the tables, adds up the total and exchanges offers with the client. Each
 * request is passed to the recorder once its status is settled.
 */
#include "pages.h"

#include <httplib.h>

#include <regex>

namespace sim {

namespace {

// JSON placed inside a <script> element must not close it.
std::string scriptJson(const nlohmann::ordered_json& j)
{
    std::string s = j.dump();
    // JSON reads "\/" as a plain "/", so the data stays the same while the HTML parser no longer
    // sees an end tag: "</b>" becomes "<\/b>". The step of 3 skips the text just written.
    for (size_t pos = 0; (pos = s.find("</", pos)) != std::string::npos; pos += 3) s.replace(pos, 2, "<\\/");
    return s;
}

// The five @...@ marks are filled in by pageHtml. The script groups rows by detailType and draws
// columns from columnHeads; a column is editable when its money is the string "true". collect
// copies the inputs back into the rows and sums the editable "total" columns, so "100.5" and "20"
// give "120.50"; text that is not a number adds nothing. It must run before the offer is handed
// out, or the last edits would be lacking. Kind "price" draws at once, while other kinds first ask
// the client's local server for a saved offer and fall back to the built-in one.
constexpr const char* kPage = R"HTML(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>@TITLE@</title>
<style>
body{font-family:sans-serif;font-size:13px;margin:12px;color:#222}
h2{font-size:16px;margin:4px 0 10px}
table{border-collapse:collapse;width:100%;margin-bottom:10px}
th,td{border:1px solid #999;padding:3px 5px;text-align:center}
th{background:#e8eef6}
input{width:95%;box-sizing:border-box}
.bar{margin:8px 0}.bar button{margin-right:8px}
#state{color:#06c;margin-left:10px}
</style></head>
<body>
<h2>@TITLE@</h2>
<div id="summary"></div>
<div id="rows"></div>
<div class="bar" id="bar"></div>
<script>
var kind = "@KIND@";
var localPort = "@PORT@";
var offer = @OFFER@;
// Not "head": a global of that name would be the window property the client reads.
var columnHeads = @HEAD@;
window.result = "";
window.head = "";

function bo() { return offer.SupplierBidForBO || (offer.SupplierBidForBO = {}); }
function esc(t) { return String(t == null ? "" : t).replace(/[&<>"]/g, function (c) {
  return {"&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;"}[c]; }); }

function render() {
  var b = bo(), p = b.Project || {}, k = b.Package || {};
  document.getElementById("summary").innerHTML =
    "<table><tr><th>项目编号</th><td>" + esc(p.projectCode) + "</td><th>项目名称</th><td>" + esc(p.projectName) +
    "</td></tr><tr><th>包号</th><td>" + esc(p.pageNum) + "</td><th>包名称</th><td>" + esc(k.packageName) +
    "</td></tr><tr><th>投标总价（元）</th><td colspan=\"3\" id=\"offerSum\">" + esc(b.offerSum) + "</td></tr></table>";
  var rows = b.OfferBO || [], html = "";
  var groups = {};
  rows.forEach(function (r, i) { (groups[r.detailType] = groups[r.detailType] || []).push(i); });
  Object.keys(groups).forEach(function (g) {
    var cols = columnHeads[g] || [];
    html += "<table><tr>" + cols.map(function (c) { return "<th>" + esc(c.title) + "</th>"; }).join("") + "</tr>";
    groups[g].forEach(function (i) {
      html += "<tr>" + cols.map(function (c) {
        var v = rows[i][c.value];
        if (c.money === "true")
          return "<td><input data-row=\"" + i + "\" data-key=\"" + esc(c.value) + "\" value=\"" + esc(v) + "\"></td>";
        return "<td>" + esc(v) + "</td>";
      }).join("") + "</tr>";
    });
    html += "</table>";
  });
  document.getElementById("rows").innerHTML = html;
  Array.prototype.forEach.call(document.querySelectorAll("input[data-row]"), function (el) {
    el.addEventListener("input", function () { collect(); });
  });
}

function collect() {
  var b = bo(), rows = b.OfferBO || [], sum = 0;
  Array.prototype.forEach.call(document.querySelectorAll("input[data-row]"), function (el) {
    rows[+el.getAttribute("data-row")][el.getAttribute("data-key")] = el.value;
  });
  rows.forEach(function (r) {
    (columnHeads[r.detailType] || []).forEach(function (c) {
      if (c.money === "true" && c.value === "total") { var n = parseFloat(r.total); if (!isNaN(n)) sum += n; }
    });
  });
  b.offerSum = sum.toFixed(2);
  b.OfferBOLength = String(rows.length);
  var s = document.getElementById("offerSum"); if (s) s.textContent = b.offerSum;
}

// The interface the client drives: hand the offer out, take a saved offer back.
var newSupplierQuotation = {
  borrowJson: function () { collect(); window.result = JSON.stringify(offer); window.head = JSON.stringify(columnHeads); },
  setborrowJson: function (o) { if (o && typeof o === "object") { offer = o; render(); } }
};

// Saas pages keep their data in the client through its local server.
function local(params) {
  var body = new URLSearchParams(params);
  return fetch("http://127.0.0.1:" + localPort + "/", {method: "POST", body: body}).then(function (r) { return r.text(); });
}
function state(t) { document.getElementById("state").textContent = t; }
var store = kind === "qryQuote" ? "subprice" : "price";
if (kind !== "price") {
  document.getElementById("bar").innerHTML =
    "<button id=\"save\">保存</button><button id=\"preview\">生成预览</button><span id=\"state\"></span>";
  document.getElementById("save").onclick = function () {
    collect();
    local({filename: store, typeinfo: "1", value_info: JSON.stringify(offer)}).then(function (t) {
      state(t.indexOf("\"1\"") >= 0 ? "已保存" : "保存失败：项目已加密或处于盖章环节");
    }, function () { state("无法连接投标客户端"); });
  };
  document.getElementById("preview").onclick = function () {
    collect();
    var data = JSON.parse(JSON.stringify(offer));
    data.SupplierBidForBO.Title = JSON.stringify(columnHeads);
    local({filename: "bjpdf", typeinfo: "pdf", value_info: JSON.stringify(data)}).then(function () {
      state("已提交预览，请等待客户端生成PDF");
    }, function () { state("无法连接投标客户端"); });
  };
  local({filename: store, typeinfo: "2"}).then(function (t) {
    try { var o = JSON.parse(t); if (o && o.SupplierBidForBO) offer = o; } catch (e) {}
    render();
  }, function () { render(); });
} else {
  render();
}
</script>
</body></html>
)HTML";

// Continues after the inserted text, so a replacement that contains the searched text is not
// expanded again. from must not be empty, or the loop would not end.
void replaceAll(std::string& s, const std::string& from, const std::string& to)
{
    for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) s.replace(pos, from.size(), to);
}

// Puts a backslash before each regex metacharacter: "/v1.0" becomes "/v1\.0". In the replacement
// "$&" stands for the matched character and the backslash for itself.
std::string regexEscape(const std::string& s)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(s, special, R"(\$&)");
}

}  // namespace

// Needs no server or request, so the page text can be had directly. A kind other than "bidOpen"
// and "qryQuote" gets the title of the plain price page.
std::string pageHtml(const std::string& kind, const nlohmann::ordered_json& package, const std::string& localPort)
{
    // Both start as empty objects, so a package without an offer still gives valid script: the
    // page then shows empty fields and no rows. The ordered type keeps the keys in the scenario's
    // order.
    nlohmann::ordered_json offer = nlohmann::ordered_json::object();
    nlohmann::ordered_json head = nlohmann::ordered_json::object();
    if (package.is_object() && package.contains("offer")) {
        const auto& o = package["offer"];
        // Only these two keys are taken over; anything else in the scenario's offer does not reach
        // the browser.
        if (o.contains("SupplierBidForBO")) offer["SupplierBidForBO"] = o["SupplierBidForBO"];
        if (o.contains("head")) head = o["head"];
    }
    std::string title = kind == "bidOpen" ? "开标一览表" : kind == "qryQuote" ? "分项报价表" : "投标报价";
    // The port comes from the query string and lands inside a quoted script string, so only its
    // digits are kept: "80a81" becomes "8081".
    std::string port;
    for (char c : localPort)
        if (c >= '0' && c <= '9') port += c;
    std::string html = kPage;
    replaceAll(html, "@TITLE@", title);
    replaceAll(html, "@KIND@", kind);
    replaceAll(html, "@PORT@", port);
    // The offer and the heads stand in the template without quotes and must therefore be complete
    // JSON values, which scriptJson provides.
    replaceAll(html, "@OFFER@", scriptJson(offer));
    replaceAll(html, "@HEAD@", scriptJson(head));
    return html;
}

// The two callables are copied into the handlers and stay in use after this function returns.
// Whatever they refer to has to live as long as the server handles requests.
void addPageRoutes(httplib::Server& server, const std::string& context, PageRecorder record, PackageLookup package)
{
    // The routes are regular expressions, so a dot or another special character in the context
    // path must be escaped to match literally.
    const std::string ctx = regexEscape(context);
    auto serve = [record, package](const std::string& kind, const httplib::Request& req, httplib::Response& res) {
        // The package id is the last group but one in both routes. The price route has 3 matches
        // counting the whole path, so index 1; the other has 4, because the kind is a group too,
        // so index 2.
        const nlohmann::ordered_json pkg = package(req.matches[req.matches.size() - 2]);
        // A null from the lookup means that the package is unknown and gives a 404 page.
        if (pkg.is_null()) {
            res.status = 404;
            res.set_content("<html><body>未找到该项目包</body></html>", "text/html; charset=utf-8");
        } else {
            res.status = 200;
            res.set_content(pageHtml(kind, pkg, req.get_param_value("port")), "text/html; charset=utf-8");
        }
        // Runs after both branches, so pages that were not found are recorded too, with the status
        // really sent.
        record(req, res.status);
    };
    // This path also ends in qryQuote but serves kind "price"; the itemised page of that name lies
    // under bidclient/v3.
    server.Get(ctx + "/quote/qryQuote/([^/]+)/([^/]+)",
               [serve](const httplib::Request& req, httplib::Response& res) { serve("price", req, res); });
    // The first group is the page kind itself, so its two alternatives must match the names that
    // pageHtml and the script test for.
    server.Get(ctx + "/bidclient/v3/(bidOpen|qryQuote)/([^/]+)/([^/]+)",
               [serve](const httplib::Request& req, httplib::Response& res) { serve(req.matches[1], req, res); });
}

}  // namespace sim
