/*
 * Turns text and JSON values into page content. EscapeHtml replaces the five markup-significant
 * characters, and CompactJson writes single-line UTF-8 JSON with one writer per thread. ScriptJson
 * post-processes that output for use inside a script element, and RenderPage wraps a body and
 * optional script in the shared page frame.
 */
#include "server/html_text.h"

#include <json/writer.h>

#include <memory>
#include <sstream>

namespace Lumoba::Server {

std::string EscapeHtml(std::string_view text) {
    std::string out;
    // Only the input size is reserved; each escaped character grows the output further.
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string CompactJson(const Json::Value& value) {
    // One writer per thread: building it is far dearer than writing a small reply.
    thread_local const std::unique_ptr<Json::StreamWriter> writer = [] {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["emitUTF8"] = true;
        return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
    }();
    std::ostringstream out;
    writer->write(value, &out);
    return out.str();
}

std::string ScriptJson(const Json::Value& value) {
    const std::string json = CompactJson(value);
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '<') {
            out += "\\u003c";
        } else if (c == '>') {
            out += "\\u003e";
        } else if (c == '&') {
            out += "\\u0026";
        } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
                   (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
            out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string RenderPage(std::string_view title, std::string_view bodyHtml, std::string_view script) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    page += EscapeHtml(title);
    page +=
        "</title>\n<link rel=\"stylesheet\" href=\"/static/css/lumoba.css\">\n</head>\n"
        "<body>\n";
    page += bodyHtml;
    // With no script, no script element is written.
    if (!script.empty()) {
        page += "\n<script>\n";
        page += script;
        page += "\n</script>";
    }
    page += "\n</body>\n</html>\n";
    return page;
}

}  // namespace Lumoba::Server
