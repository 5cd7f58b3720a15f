#include "formats/common/xml_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "formats/common/xml_items.h"

#ifdef TALVOR_HAVE_PUGIXML

namespace talvor {
namespace {

// Takes every element named "row" and keeps its text with its parent's name.
class Rows : public XmlStream::Bulk {
 public:
  bool Takes(pugi::xml_node, std::string_view name) override { return name == "row"; }
  void Take(pugi::xml_node parent, std::string_view text) override { taken.emplace_back(parent.name(), text); }
  std::vector<std::pair<std::string, std::string>> taken;
};

struct Streamed {
  Rows rows;
  XmlStream xml{rows};
  bool read = false;
};

// Feeds the document in pieces of the given size (0: whole).
void Stream(const std::string& text, std::size_t piece, Streamed& s) {
  if (piece == 0) piece = text.size() + 1;
  for (std::size_t at = 0; at < text.size(); at += piece) s.xml.Feed(std::string_view(text).substr(at, piece));
  s.read = s.xml.Finish();
}

// Every element's text and attributes, keyed by path, as the source header shows them.
std::vector<std::string> Items(pugi::xml_node root) {
  SourceHeader items;
  AppendXmlItems(root, root.name(), {}, items);
  std::vector<std::string> out;
  for (const SourceHeaderItem& i : items) out.push_back(i.key + "=" + i.value + " [" + i.unit + "]");
  return out;
}

constexpr std::size_t kPieces[] = {0, 1, 2, 3, 7, 64};

// The tree holds what pugixml's own parse of the whole text holds, however
// the text is cut into pieces.
TEST(XmlStream, BuildsTheTreePugixmlBuilds) {
  const char* documents[] = {
      "<a x=\"1\" y='two words'><b unit=\"mm\">5</b><c/><c>last</c></a>",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a>\r\n  <b>line one\r\nline two\r</b>\r\n</a>\r\n",
      "\xEF\xBB\xBF<a><b>&lt;tag&gt; &amp; &quot;q&quot; &apos;s&apos; &#65;&#x42;&#233;</b></a>",
      "<a t=\"a&amp;b\tc\r\nd &#x41;\" u=\"&unknown; & 1\"><b>&unknown; &amp more</b></a>",
      "<a><b>  <![CDATA[<kept> \r\n as is]]>  after</b><c>first<d/>second</c><e>one<!-- note -->two</e></a>",
      "<a><!-- comment --><?pi target?><b>  </b><c>\n\t</c><d>x<![CDATA[y]]></d></a>",
      "<a q='say \"&gt;\"' r=\"1>2\"><b/></a>",
      "<ns:a xmlns:ns=\"urn:x\" xsi:type=\"T\"><ns:b ns:k=\"v\">text</ns:b></ns:a>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"Caf\xE9\"><b>\xB5m</b></a>",
  };
  for (const char* text : documents) {
    pugi::xml_document expected;
    // As the readers parsed whole members: the encoding detected.
    ASSERT_TRUE(expected.load_buffer(text, std::strlen(text), pugi::parse_default)) << text;
    for (std::size_t piece : kPieces) {
      SCOPED_TRACE(std::string(text) + " in pieces of " + std::to_string(piece));
      Streamed s;
      Stream(text, piece, s);
      ASSERT_TRUE(s.read) << s.xml.problem();
      EXPECT_EQ(Items(s.xml.document().document_element()), Items(expected.document_element()));
    }
  }
}

TEST(XmlStream, HandsOverBulkElementsAndKeepsThemOutOfTheTree) {
  const std::string text =
      "<data><route id=\"1\"><row>1,2</row>\r\n<row>3&amp;4\r\n5</row><row/><row><![CDATA[6]]></row>"
      "<row>  <x>skipped</x>7<x/>8</row><info>kept</info></route><other><row>9</row></other></data>";
  for (std::size_t piece : kPieces) {
    SCOPED_TRACE(piece);
    Streamed s;
    Stream(text, piece, s);
    ASSERT_TRUE(s.read) << s.xml.problem();
    EXPECT_EQ(s.rows.taken, (std::vector<std::pair<std::string, std::string>>{
                                {"route", "1,2"}, {"route", "3&4\n5"}, {"route", ""}, {"route", "6"},
                                {"route", "7"}, {"other", "9"}}));
    pugi::xml_node route = s.xml.document().child("data").child("route");
    EXPECT_FALSE(route.child("row"));
    EXPECT_STREQ(route.child_value("info"), "kept");
    EXPECT_STREQ(route.attribute("id").value(), "1");
    // Blank text between the rows is no text of the route.
    EXPECT_STREQ(route.child_value(), "");
  }
}

TEST(XmlStream, RefusesWhatItDoesNotRead) {
  const struct {
    const char* what;
    std::string text;
    const char* problem;
  } cases[] = {
      {"document type", "<!DOCTYPE a [<!ENTITY e \"eee\">]><a>&e;</a>", "document type declaration"},
      {"tags crossed", "<a><b></a></b>", "malformed XML: Start-end tags mismatch"},
      {"unclosed", "<a><b>text</b>", "malformed XML: Start-end tags mismatch"},
      {"cut in a tag", "<a><b x=\"1", "malformed XML: Error parsing start element tag"},
      {"unquoted attribute", "<a x=1/>", "malformed XML: Error parsing element attribute"},
      {"bad name", "<a><1b/></a>", "malformed XML: Unrecognized tag"},
      {"unended comment", "<a><!-- x </a>", "malformed XML: Error parsing comment"},
      {"no element", "  text only ", "malformed XML: No document element found"},
      {"UTF-16", std::string("\xFF\xFE<\0a\0/\0>\0", 10), "UTF-16"},
      {"too many elements", "<a>" + [] {
         std::string many;
         for (std::size_t i = 0; i <= kMostXmlElements; ++i) many += "<b/>";
         return many;
       }() + "</a>",
       "more than 200,000 elements"},
      {"deep inside a bulk element", "<a><row>" + [] {
         std::string deep;
         for (std::size_t i = 0; i <= kMostXmlElements; ++i) deep += "<b>";
         return deep;
       }(),
       "nests elements more than 200,000 deep"},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{0}, std::size_t{3}}) {
      SCOPED_TRACE(std::string(c.what) + " in pieces of " + std::to_string(piece));
      Streamed s;
      Stream(c.text, piece, s);
      EXPECT_FALSE(s.read);
      EXPECT_NE(s.xml.problem().find(c.problem), std::string::npos) << s.xml.problem();
    }
  }
}

// The offset names where in the document the fault lies, whatever the pieces.
TEST(XmlStream, NamesTheOffsetOfAFault) {
  for (std::size_t piece : kPieces) {
    Streamed s;
    Stream("<a>\n  <b></c>\n</a>", piece, s);
    EXPECT_EQ(s.xml.problem(), "malformed XML: Start-end tags mismatch at offset 11") << piece;
  }
}

}  // namespace
}  // namespace talvor

#endif  // TALVOR_HAVE_PUGIXML
