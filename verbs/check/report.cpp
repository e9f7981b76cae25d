#include "verbs/check/report.h"

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when none starts there.
size_t Utf8Length(const std::string& text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

std::string Plural(int n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

}  // namespace

std::string FormatProblem(const Problem& p) {
  std::string out = p.path.empty() ? "flipshow" : p.path;
  if (p.line > 0) out += ":" + std::to_string(p.line);
  if (p.line > 0 && p.column > 0) out += ":" + std::to_string(p.column);
  out += ": ";
  out += SeverityName(ReasonOf(p.reason).severity);
  out += ": " + p.message;
  return out;
}

bool Report::Add(const std::string& path, int32_t line, Reason reason, const std::vector<std::string>& args) {
  return Add(Problem{path, line, 0, reason, FormatReason(reason, args)});
}

bool Report::Add(const std::string& path, int32_t line, int32_t column, Reason reason,
                 const std::vector<std::string>& args) {
  return Add(Problem{path, line, column, reason, FormatReason(reason, args)});
}

bool Report::Add(Problem problem) {
  if (!seen_.insert(FormatProblem(problem)).second) return false;
  problems_.push_back(std::move(problem));
  return true;
}

int Report::Count(Severity severity) const {
  int n = 0;
  for (const Problem& p : problems_) n += ReasonOf(p.reason).severity == severity;
  return n;
}

void Report::WriteText(FILE* out) const {
  for (const Problem& p : problems_) std::fprintf(out, "%s\n", FormatProblem(p).c_str());
  std::fprintf(out, "%s, %s, %s in %s and %s\n", Plural(Count(Severity::kError), "error").c_str(),
               Plural(Count(Severity::kWarning), "warning").c_str(), Plural(Count(Severity::kNote), "note").c_str(),
               Plural(scripts, "script").c_str(), Plural(pictures, "picture").c_str());
}

void Report::WriteJson(FILE* out) const {
  std::string json = "{\"problems\":[";
  for (size_t i = 0; i < problems_.size(); ++i) {
    const Problem& p = problems_[i];
    const ReasonInfo& info = ReasonOf(p.reason);
    if (i > 0) json += ",";
    json += "\n{\"path\":" + JsonString(p.path) + ",\"line\":" + (p.line > 0 ? std::to_string(p.line) : "null") +
            (p.column > 0 ? ",\"column\":" + std::to_string(p.column) : std::string()) +
            ",\"severity\":\"" + SeverityName(info.severity) + "\",\"id\":\"" + info.id +
            "\",\"message\":" + JsonString(p.message) + "}";
  }
  json += "],\n\"summary\":{\"errors\":" + std::to_string(Count(Severity::kError)) +
          ",\"warnings\":" + std::to_string(Count(Severity::kWarning)) +
          ",\"notes\":" + std::to_string(Count(Severity::kNote)) + ",\"scripts\":" + std::to_string(scripts) +
          ",\"pictures\":" + std::to_string(pictures) + "}}\n";
  std::fputs(json.c_str(), out);
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = Utf8Length(text, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out + "\"";
}
