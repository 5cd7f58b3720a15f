#include "formats/common/xml_stream.h"

#ifdef TALVOR_HAVE_PUGIXML

#include <algorithm>
#include <cstring>

#include "core/cformat.h"

namespace talvor {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The characters pugixml lets start and continue a name: letters, '_',
// ':' and every byte of a multibyte character; then digits, '-' and '.'.
bool IsNameStart(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

std::size_t NameLength(std::string_view s) {
  if (s.empty() || !IsNameStart(s[0])) return 0;
  std::size_t n = 1;
  while (n < s.size() && IsNameChar(s[n])) ++n;
  return n;
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A character reference's code ("#65", "#x41"); false when it is not one.
bool CharacterCode(std::string_view ref, uint32_t& code) {
  if (ref.size() < 2 || ref[0] != '#') return false;
  const bool hex = ref[1] == 'x';
  std::string_view digits = ref.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return false;
  code = 0;
  for (char c : digits) {
    int d = c >= '0' && c <= '9' ? c - '0' : -1;
    if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return false;
    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
  }
  return code <= 0x10FFFF;
}

// The length of the reference at text[0] == '&' that is expanded, with its
// text appended to out; 0 when it is no reference of those, which is then
// kept as written.
std::size_t Reference(std::string_view text, std::string& out) {
  const std::size_t semi = text.substr(0, 12).find(';');
  if (semi == std::string_view::npos) return 0;
  const std::string_view ref = text.substr(1, semi - 1);
  uint32_t code = 0;
  if (ref == "lt") out += '<';
  else if (ref == "gt") out += '>';
  else if (ref == "amp") out += '&';
  else if (ref == "apos") out += '\'';
  else if (ref == "quot") out += '"';
  else if (CharacterCode(ref, code)) AppendUtf8(out, code);
  else return 0;
  return semi + 1;
}

// Appends raw text with its references expanded and its line ends made
// "\n" (in attribute values every blank made ' ', "\r\n" one ' ').
void AppendDecoded(std::string& out, std::string_view raw, bool attribute) {
  for (;;) {
    std::size_t at = 0;
    while (at < raw.size() && raw[at] != '&' && raw[at] != '\r' &&
           !(attribute && (raw[at] == '\n' || raw[at] == '\t')))
      ++at;
    out.append(raw.substr(0, at));
    if (at == raw.size()) return;
    raw.remove_prefix(at);
    std::size_t used = 1;
    if (raw[0] == '&') {
      used = Reference(raw, out);
      if (used == 0) {
        out += '&';
        used = 1;
      }
    } else if (raw[0] == '\r') {
      out += attribute ? ' ' : '\n';
      if (raw.size() > 1 && raw[1] == '\n') used = 2;
    } else {
      out += ' ';
    }
    raw.remove_prefix(used);
  }
}

void AppendLatin1(std::string& out, std::string_view bytes) {
  for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
}

bool NamesLatin1(std::string_view head) {
  if (head.substr(0, 5) != "<?xml") return false;
  const std::size_t end = head.find("?>");
  const std::size_t at = head.substr(0, end).find("encoding");
  if (at == std::string_view::npos) return false;
  std::size_t i = head.find_first_of("\"'", at);
  if (i == std::string_view::npos || i >= end) return false;
  const std::size_t close = head.find(head[i], i + 1);
  if (close == std::string_view::npos) return false;
  std::string name(head.substr(i + 1, close - i - 1));
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name == "iso-8859-1" || name == "latin1";
}

constexpr std::size_t kDeclarationWindow = 256;

}  // namespace

void XmlStream::Feed(std::string_view piece) {
  if (!problem_.empty()) return;
  if (latin1_) AppendLatin1(buf_, piece);
  else buf_.append(piece);
  if (!started_) {
    if (buf_.size() < kDeclarationWindow) return;
    StartDocument();
  }
  Run(false);
}

bool XmlStream::Finish() {
  if (problem_.empty() && !started_) StartDocument();
  if (problem_.empty()) Run(true);
  if (!problem_.empty()) return false;
  if (!open_.empty()) Malformed("Start-end tags mismatch", buf_.size());
  else if (!seen_root_) Malformed("No document element found", 0);
  return problem_.empty();
}

// The encoding, from the first bytes: pugixml's choice for a document
// without a byte order mark of UTF-16 or UTF-32.
void XmlStream::StartDocument() {
  started_ = true;
  const std::string_view head(buf_);
  if (head.substr(0, 2) == "\xFE\xFF" || head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == std::string_view("<\0", 2) ||
      head.substr(0, 2) == std::string_view("\0<", 2) || head.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) {
    Refuse("the XML document is written in UTF-16 or UTF-32, which is not read");
    return;
  }
  if (head.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  latin1_ = NamesLatin1(head.substr(pos_, kDeclarationWindow));
  if (latin1_) {
    std::string converted;
    AppendLatin1(converted, head.substr(pos_));
    buf_ = std::move(converted);
    consumed_ = static_cast<int64_t>(pos_);
    pos_ = 0;
  }
}

void XmlStream::Run(bool last) {
  while (problem_.empty() && pos_ < buf_.size()) {
    const bool markup = buf_[pos_] == '<';
    const Step step = markup ? Markup(last) : Text(last);
    if (step != Step::kDone) break;
    if (markup) {
      unit_scanned_ = 0;
      unit_quote_ = 0;
    }
  }
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    consumed_ += static_cast<int64_t>(pos_);
    pos_ = 0;
  }
}

// Text up to the next '<'; at the end of what has come, all but a reference
// or a "\r" that the next piece may finish.
XmlStream::Step XmlStream::Text(bool last) {
  const std::size_t lt = buf_.find('<', pos_);
  std::size_t end = lt == std::string::npos ? buf_.size() : lt;
  if (lt == std::string::npos && !last) {
    const std::size_t amp = buf_.rfind('&');
    if (amp != std::string::npos && amp >= pos_ && buf_.find(';', amp) == std::string::npos &&
        buf_.size() - amp < 12)
      end = amp;
    if (end > pos_ && buf_[end - 1] == '\r') --end;
  }
  if (end > pos_) AddText(std::string_view(buf_).substr(pos_, end - pos_), false);
  pos_ = end;
  return lt == std::string::npos && !last ? Step::kMore : Step::kDone;
}

XmlStream::Step XmlStream::Markup(bool last) {
  const std::string_view rest = std::string_view(buf_).substr(pos_);
  if (rest.size() < 2 && !last) return Step::kMore;
  const char kind = rest.size() > 1 ? rest[1] : '\0';
  if (kind == '?') return Section("<?", "?>", "Error parsing document declaration/processing instruction", last, false);
  if (kind == '!') {
    for (std::string_view open : {"<!--", "<![CDATA[", "<!DOCTYPE"}) {
      if (rest.substr(0, open.size()) == open) {
        if (open == "<!--") return Section(open, "-->", "Error parsing comment", last, false);
        if (open == "<![CDATA[") return Section(open, "]]>", "Error parsing CDATA section", last, true);
        Refuse("the XML document carries a document type declaration, which is not accepted");
        return Step::kFailed;
      }
      if (!last && rest.size() < open.size() && open.substr(0, rest.size()) == rest) return Step::kMore;
    }
    Malformed("Unrecognized tag", pos_ + 1);
    return Step::kFailed;
  }
  if (kind == '/') {
    const std::size_t end = buf_.find('>', pos_ + std::max<std::size_t>(unit_scanned_, 2));
    if (end != std::string::npos) return EndTag(end);
    unit_scanned_ = rest.size();
    if (last) Malformed("Error parsing end element tag", buf_.size());
    else if (rest.size() > kLongestXmlUnit) Refuse("an end tag is longer than " + GroupDigits(static_cast<int64_t>(kLongestXmlUnit)) + " bytes");
    return last ? Step::kFailed : Step::kMore;
  }
  // A start tag ends at the first '>' outside quotes; a long one is scanned
  // on from where the last piece ended.
  for (std::size_t i = pos_ + std::max<std::size_t>(unit_scanned_, 1); i < buf_.size(); ++i) {
    const char c = buf_[i];
    if (unit_quote_) unit_quote_ = c == unit_quote_ ? 0 : unit_quote_;
    else if (c == '"' || c == '\'') unit_quote_ = c;
    else if (c == '>') return StartTag(i);
  }
  unit_scanned_ = rest.size();
  if (last) Malformed("Error parsing start element tag", buf_.size());
  else if (rest.size() > kLongestXmlUnit) Refuse("a tag is longer than " + GroupDigits(static_cast<int64_t>(kLongestXmlUnit)) + " bytes");
  return last ? Step::kFailed : Step::kMore;
}

// A comment, processing instruction or CDATA section, from open to close.
XmlStream::Step XmlStream::Section(std::string_view open, std::string_view close, const char* what, bool last,
                                   bool cdata) {
  const std::size_t from = unit_scanned_ > close.size() ? unit_scanned_ - close.size() : 0;
  const std::size_t end = buf_.find(close, pos_ + std::max(open.size(), from));
  if (end == std::string::npos) {
    unit_scanned_ = buf_.size() - pos_;
    if (last) Malformed(what, pos_);
    else if (buf_.size() - pos_ > kLongestXmlUnit)
      Refuse("a comment or section is longer than " + GroupDigits(static_cast<int64_t>(kLongestXmlUnit)) + " bytes");
    return last ? Step::kFailed : Step::kMore;
  }
  EndRun();
  if (cdata) AddText(std::string_view(buf_).substr(pos_ + open.size(), end - pos_ - open.size()), true);
  pos_ = end + close.size();
  return problem_.empty() ? Step::kDone : Step::kFailed;
}

XmlStream::Step XmlStream::StartTag(std::size_t end) {
  std::string_view tag = std::string_view(buf_).substr(pos_ + 1, end - pos_ - 1);
  const std::size_t name = NameLength(tag);
  if (name == 0) {
    Malformed("Unrecognized tag", pos_ + 1);
    return Step::kFailed;
  }
  const bool empty = tag.back() == '/';
  if (empty) tag.remove_suffix(1);
  if (name < tag.size() && !IsBlank(tag[name])) {
    Malformed("Error parsing start element tag", pos_ + 1 + name);
    return Step::kFailed;
  }
  OpenElement(tag.substr(0, name), tag.substr(name), empty);
  pos_ = end + 1;
  return problem_.empty() ? Step::kDone : Step::kFailed;
}

XmlStream::Step XmlStream::EndTag(std::size_t end) {
  std::string_view tag = std::string_view(buf_).substr(pos_ + 2, end - pos_ - 2);
  const std::size_t name = NameLength(tag);
  const std::string_view open = open_.empty() ? std::string_view()
                                : open_.back().node ? std::string_view(open_.back().node.name())
                                                    : std::string_view(open_.back().name);
  if (open_.empty() || name == 0 || tag.substr(0, name) != open) {
    Malformed("Start-end tags mismatch", pos_ + 2);
    return Step::kFailed;
  }
  for (char c : tag.substr(name)) {
    if (!IsBlank(c)) {
      Malformed("Error parsing end element tag", pos_ + 2 + name);
      return Step::kFailed;
    }
  }
  EndRun();
  if (open_.back().bulk) bulk_.Take(open_.size() > 1 ? open_[open_.size() - 2].node : pugi::xml_node(),
                                    open_.back().has_text ? std::string_view(bulk_text_) : std::string_view());
  open_.pop_back();
  pos_ = end + 1;
  return Step::kDone;
}

// The attributes after an element's name (onto node when it is in the
// tree); false, with the problem noted, when they are not well formed.
bool XmlStream::Attributes(std::string_view rest, pugi::xml_node node) {
  for (;;) {
    std::size_t i = 0;
    while (i < rest.size() && IsBlank(rest[i])) ++i;
    rest.remove_prefix(i);
    if (rest.empty()) return true;
    const std::size_t name = NameLength(rest);
    std::size_t k = name;
    while (k < rest.size() && IsBlank(rest[k])) ++k;
    if (name > 0 && k < rest.size() && rest[k] == '=') ++k;
    else k = std::string_view::npos;
    while (k < rest.size() && IsBlank(rest[k])) ++k;
    const std::size_t close = k < rest.size() && (rest[k] == '"' || rest[k] == '\'') ? rest.find(rest[k], k + 1)
                                                                                        : std::string_view::npos;
    if (close == std::string_view::npos || (close + 1 < rest.size() && !IsBlank(rest[close + 1]))) {
      Malformed("Error parsing element attribute", static_cast<std::size_t>(rest.data() - buf_.data()));
      return false;
    }
    if (node) {
      scratch_.assign(rest.substr(0, name));
      pugi::xml_attribute a = node.append_attribute(scratch_.c_str());
      scratch_.clear();
      AppendDecoded(scratch_, rest.substr(k + 1, close - k - 1), true);
      a.set_value(scratch_.data(), scratch_.size());
    }
    rest.remove_prefix(close + 1);
  }
}

void XmlStream::OpenElement(std::string_view name, std::string_view attributes, bool empty) {
  EndRun();
  // Elements inside bulk ones are not in the tree, but each open one costs
  // a frame: their depth is bounded like the tree's size.
  if (open_.size() >= kMostXmlElements) {
    Refuse("the XML document nests elements more than " + GroupDigits(static_cast<int64_t>(kMostXmlElements)) +
           " deep");
    return;
  }
  Frame frame;
  const bool inside = !open_.empty() && (open_.back().bulk || open_.back().in_bulk);
  pugi::xml_node parent = open_.empty() ? pugi::xml_node(doc_) : open_.back().node;
  if (inside) {
    frame.in_bulk = true;
  } else if (!open_.empty() && bulk_.Takes(parent, name)) {
    frame.bulk = true;
    bulk_text_.clear();
  } else if (++elements_ > kMostXmlElements) {
    Refuse("the XML document holds more than " + GroupDigits(static_cast<int64_t>(kMostXmlElements)) + " elements besides its data");
    return;
  } else {
    scratch_.assign(name);
    frame.node = parent.append_child(scratch_.c_str());
    seen_root_ = true;
  }
  if (!frame.node) frame.name.assign(name);
  if (!Attributes(attributes, frame.node)) return;
  open_.push_back(std::move(frame));
  if (!empty) return;
  if (open_.back().bulk) bulk_.Take(parent, std::string_view());
  open_.pop_back();
}

// Text of the innermost element: only its first run of more than blanks
// (or its first CDATA section) is kept, as pugixml's child_value gives it.
void XmlStream::AddText(std::string_view raw, bool cdata) {
  if (open_.empty() || open_.back().has_text || open_.back().in_bulk) return;
  if (cdata) {
    // Line ends only: a section holds no references.
    run_.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\r') {
        run_ += '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      } else {
        run_ += raw[i];
      }
    }
    KeepText(run_);
    run_.clear();
    return;
  }
  run_kept_ = true;
  if (!run_has_ink_) run_has_ink_ = std::any_of(raw.begin(), raw.end(), [](char c) { return !IsBlank(c); });
  AppendDecoded(run_, raw, false);
  if (run_.size() > kLongestXmlUnit)
    Refuse("an element's text is longer than " + GroupDigits(static_cast<int64_t>(kLongestXmlUnit)) + " bytes");
}

void XmlStream::EndRun() {
  if (!run_kept_) return;
  if (run_has_ink_) KeepText(run_);
  run_.clear();
  run_kept_ = run_has_ink_ = false;
}

void XmlStream::KeepText(std::string_view text) {
  Frame& f = open_.back();
  f.has_text = true;
  if (f.bulk) bulk_text_.assign(text);
  else if (f.node) f.node.append_child(pugi::node_pcdata).set_value(text.data(), text.size());
}

void XmlStream::Malformed(const char* what, std::size_t at) {
  if (problem_.empty())
    problem_ = CFormat("malformed XML: %s at offset %lld", what, static_cast<long long>(consumed_ + static_cast<int64_t>(at)));
}

void XmlStream::Refuse(std::string text) {
  if (problem_.empty()) problem_ = std::move(text);
}

}  // namespace talvor

#endif  // TALVOR_HAVE_PUGIXML
