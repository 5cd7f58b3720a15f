// An XML document read a piece at a time (a zip member as it inflates), for
// documents whose bulk data would make a whole tree of them large. The tree
// built is the one pugixml's parser gives with its default options, for
// everything but the bulk: elements with their attributes and their first
// text (the five predefined entities and character references expanded,
// line ends made "\n", attribute whitespace made blanks, text of blanks
// only dropped; comments and processing instructions left out). Elements
// the caller takes as bulk stay out of the tree: the first text of each is
// handed over when it ends, so memory follows the tree and what the caller
// keeps of the bulk, never the whole text.
//
// Bounds: a document type declaration is refused (no entity can be
// declared, let alone expanded); the tree holds at most kMostXmlElements
// elements, and no more are open at once; a tag, comment or text kept longer than kLongestXmlUnit bytes
// is refused. Nesting is walked with a stack on the heap. The text is read
// as UTF-8, or as Latin-1 where its declaration says so (as pugixml does);
// UTF-16 and UTF-32 documents are refused.
#pragma once

#ifdef TALVOR_HAVE_PUGIXML

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace talvor {

inline constexpr std::size_t kMostXmlElements = 200000;
inline constexpr std::size_t kLongestXmlUnit = std::size_t{16} << 20;

class XmlStream {
 public:
  // Takes the bulk elements of the document.
  class Bulk {
   public:
    virtual ~Bulk() = default;
    // Whether the element named name, a child of parent (an element of the
    // tree), is bulk.
    virtual bool Takes(pugi::xml_node parent, std::string_view name) = 0;
    // The first text of a bulk element ("" when it has none) as it ends.
    virtual void Take(pugi::xml_node parent, std::string_view text) = 0;
  };

  explicit XmlStream(Bulk& bulk) : bulk_(bulk) {}
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // The next piece of the document; once a problem is found, the rest is
  // passed over.
  void Feed(std::string_view piece);
  // After the last piece: true when the whole document was read, else
  // problem() says what is wrong with it.
  bool Finish();
  // "malformed XML: <what> at offset <n>", or the refusal of a document
  // type declaration or of a document beyond the bounds.
  const std::string& problem() const { return problem_; }
  pugi::xml_document& document() { return doc_; }

 private:
  // One open element.
  struct Frame {
    pugi::xml_node node;  // null when the element is not in the tree
    std::string name;     // for elements outside the tree
    bool bulk = false;    // a bulk element
    bool in_bulk = false; // inside a bulk element
    bool has_text = false;
  };
  enum class Step { kDone, kMore, kFailed };

  void Run(bool last);
  Step Text(bool last);
  Step Markup(bool last);
  Step StartTag(std::size_t end);
  Step EndTag(std::size_t end);
  Step Section(std::string_view open, std::string_view close, const char* what, bool last, bool cdata);
  void AddText(std::string_view raw, bool cdata);
  void EndRun();
  void KeepText(std::string_view text);
  bool Attributes(std::string_view rest, pugi::xml_node node);
  void OpenElement(std::string_view name, std::string_view attributes, bool empty);
  void Malformed(const char* what, std::size_t at);
  void Refuse(std::string text);
  void StartDocument();

  Bulk& bulk_;
  pugi::xml_document doc_;
  std::vector<Frame> open_;
  std::string buf_;           // text not yet read
  std::size_t pos_ = 0;       // where reading stands in buf_
  std::size_t unit_scanned_ = 0;  // bytes of an unfinished tag or section already searched
  char unit_quote_ = 0;           // the quote an unfinished start tag is inside
  int64_t consumed_ = 0;      // document offset of buf_[0]
  std::string run_;           // the current text run of the innermost element
  bool run_kept_ = false;     // the run is being kept (the element has no text yet)
  bool run_has_ink_ = false;  // the run holds more than blanks
  std::string bulk_text_;
  std::string scratch_;
  std::size_t elements_ = 0;
  bool started_ = false;
  bool latin1_ = false;
  bool seen_root_ = false;
  std::string problem_;
};

}  // namespace talvor

#endif  // TALVOR_HAVE_PUGIXML
