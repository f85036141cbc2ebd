/*
 * Exercises the XML wrapper around libxml2: loading with error details, XPath selection, node
 * properties, building and moving nodes, saving, and limits on demanding input. Documents are
 * mostly parsed from short strings by the helper parsed(), queried through select(), and compared
 * as serialized markup. Two rules run through the tests: a node handle keeps its tree alive even
 * after the document drops it, and a refused operation leaves the tree or file as it was. Failures
 * show as null nodes or result codes, not as exceptions.
 */
#include "xml/XmlDocument.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <libxml/xmlerror.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TemporaryDirectory.h"

namespace calden {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kFixtures = std::string(CALDEN_SOURCE_DIR) + "/tests/data/xml/";
// Has to match the content of secret.txt; the test that uses it checks this first.
constexpr const char* kSecretMarker = "CALDEN-SECRET-7F3A";

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// parse the test goes on with an empty document.
XmlDocument parsed(std::string_view text) {
    XmlDocument document;
    EXPECT_TRUE(document.loadXml(text)) << text;
    return document;
}

// For queries that must hit: S_FALSE for no match is reported as a failure here, so tests that
// expect no match call selectSingleNode themselves.
XmlNode select(const XmlNode& context, std::string_view xpath) {
    XmlNode node;
    EXPECT_EQ(context.selectSingleNode(xpath, &node), S_OK) << xpath;
    return node;
}

XmlParseError parseErrorOf(const XmlDocument& document) {
    XmlParseError error;
    EXPECT_EQ(document.getParseError(&error), S_OK);
    return error;
}

// --- Loading -------------------------------------------------------------------------------------

struct BrokenText {
    std::string text;
    int code;
    long line;
};

TEST(XmlDocumentLoad, ReportsWhereAndWhyTheTextStopsParsing) {
    const BrokenText cases[] = {
        {"", XML_ERR_DOCUMENT_EMPTY, 1},
        {"<a>\n<b></a>", XML_ERR_TAG_NAME_MISMATCH, 2},
        {"<a/>\n\n<b/>", XML_ERR_DOCUMENT_END, 3},
        {"<a>\x80</a>", XML_ERR_INVALID_CHAR, 1},
    };
    for (const BrokenText& broken : cases) {
        SCOPED_TRACE(broken.text);
        XmlDocument document;
        EXPECT_FALSE(document.loadXml(broken.text));
        const XmlParseError error = parseErrorOf(document);
        EXPECT_EQ(error.code, broken.code);
        EXPECT_EQ(error.line, broken.line);
        EXPECT_GE(error.column, 1);
        ASSERT_FALSE(error.reason.empty());
        // libxml2 ends its messages with a line feed, which must not reach whoever displays the
        // reason.
        EXPECT_NE(error.reason.back(), '\n');
        // A failed load leaves an empty document, not the part that parsed.
        EXPECT_TRUE(document.documentElement().isNull());
    }
}

TEST(XmlDocumentLoad, SuccessClearsThePreviousErrorAndReplacesTheContent) {
    XmlDocument document = parsed("<first/>");
    EXPECT_FALSE(document.loadXml("<broken"));
    // Makes sure there is an error to clear; otherwise the zeros checked below would prove
    // nothing.
    EXPECT_NE(parseErrorOf(document).code, 0);

    EXPECT_TRUE(document.loadXml("<second/>"));
    const XmlParseError error = parseErrorOf(document);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.line, 0);
    EXPECT_EQ(error.column, 0);
    EXPECT_EQ(error.reason, "");
    EXPECT_EQ(document.documentElement().nodeName(), "second");
    // Asking for the error with a null address is answered with a code and does not crash.
    EXPECT_EQ(document.getParseError(nullptr), E_POINTER);
}

TEST(XmlDocumentLoad, MissingFileIsAnIoError) {
    test::TemporaryDirectory directory;
    XmlDocument document;
    EXPECT_FALSE(document.load(directory.file("missing.xml")));
    EXPECT_EQ(parseErrorOf(document).code, XML_IO_LOAD_ERROR);
    EXPECT_FALSE(document.load(directory.path())); // a directory cannot be read as a file
}

// --- XPath ---------------------------------------------------------------------------------------

TEST(XmlDocumentXPath, SelectsRelativeToTheNodeInDocumentOrder) {
    const XmlDocument document = parsed("<r><a id='1'><b><c/></b></a><a id='2'/></r>");

    // The document is the context of relative paths.
    EXPECT_EQ(select(document.node(), "r/a").text(), "");
    const XmlNode second = select(document.node(), "r/a[@id='2']");
    // An attribute node works as the context too: "@id" starts from the element found above, and
    // the attribute's text is its value.
    EXPECT_EQ(select(second, "@id").text(), "2");
    EXPECT_EQ(select(second, "..").nodeName(), "r");

    // A reverse axis still gives the first node in document order.
    const XmlNode c = select(document.node(), "//c");
    // XPath counts ancestors from the nearest outwards, so taking the first on that axis would
    // give "b". The wrapper has to sort by document order, which puts "r" first.
    EXPECT_EQ(select(c, "ancestor::*").nodeName(), "r");
    XmlNodeList ancestors;
    ASSERT_EQ(c.selectNodes("ancestor::*", &ancestors), S_OK);
    ASSERT_EQ(ancestors.length(), 3u);
    EXPECT_EQ(ancestors.item(0).nodeName(), "r");
    EXPECT_EQ(ancestors.item(1).nodeName(), "a");
    EXPECT_EQ(ancestors.item(2).nodeName(), "b");
    // An index past the end gives a null node instead of reading outside the list.
    EXPECT_TRUE(ancestors.item(3).isNull());
}

TEST(XmlDocumentXPath, ResultCodes) {
    const XmlDocument document = parsed("<r><a/></r>");
    // Starts on a real node, so the check after the query proves that a miss resets the out value
    // to null.
    XmlNode node = document.documentElement();
    EXPECT_EQ(document.selectSingleNode("r/missing", &node), S_FALSE);
    EXPECT_TRUE(node.isNull());

    // In turn a syntax error, a number, a string and an empty expression. The last three parse or
    // fail differently inside XPath, yet the caller sees one code, E_FAIL, for everything that is
    // not a node set.
    for (const char* notANodeSet : {"r/[", "count(r)", "string(r)", ""}) {
        SCOPED_TRACE(notANodeSet);
        EXPECT_EQ(document.selectSingleNode(notANodeSet, &node), E_FAIL);
        XmlNodeList list;
        EXPECT_EQ(document.selectNodes(notANodeSet, &list), E_FAIL);
    }
    // A null node has no tree to search, which is told apart from a bad expression: E_POINTER, not
    // E_FAIL.
    EXPECT_EQ(XmlNode().selectSingleNode("r", &node), E_POINTER);
    XmlNodeList list;
    EXPECT_EQ(XmlNode().selectNodes("r", &list), E_POINTER);
    // An empty list is a success, while the single-node query answers S_FALSE when nothing
    // matches.
    EXPECT_EQ(document.selectNodes("//nothing", &list), S_OK);
    EXPECT_EQ(list.length(), 0u);
    // Namespace nodes exist only inside an XPath result; they are not handed out.
    EXPECT_EQ(document.selectSingleNode("r/namespace::*", &node), S_FALSE);
}

// --- Node properties -----------------------------------------------------------------------------

struct NodeExpectation {
    const char* xpath;
    const char* name;
    Variant value; // the null variant for elements and the document
};

TEST(XmlDocumentNode, NamesValuesAndParents) {
    // One root with every kind of node the wrapper names. The CDATA section and the text after it
    // stay two nodes, so text()[1] and text()[2] below reach them separately.
    const XmlDocument document =
        parsed("<p:root xmlns:p='urn:x' p:q='Q' a='1'><!--note--><![CDATA[<d>]]>text"
               "<?target data?><child>inner</child></p:root>");
    const NodeExpectation cases[] = {
        {"/", "#document", Variant::null()},
        {"/*", "p:root", Variant::null()},
        {"/*/@a", "a", Variant("1")},
        {"/*/@*[local-name() = 'q']", "p:q", Variant("Q")},
        {"/*/comment()", "#comment", Variant("note")},
        {"/*/text()[1]", "#cdata-section", Variant("<d>")},
        {"/*/text()[2]", "#text", Variant("text")},
        {"/*/processing-instruction()", "target", Variant("data")},
        {"/*/child", "child", Variant::null()},
    };
    for (const NodeExpectation& expected : cases) {
        SCOPED_TRACE(expected.xpath);
        const XmlNode node = select(document.node(), expected.xpath);
        EXPECT_EQ(node.nodeName(), expected.name);
        EXPECT_EQ(node.nodeValue(), expected.value);
        // The typed value is the node's text for every kind, even for elements and the document,
        // whose nodeValue is null.
        EXPECT_EQ(node.nodeTypedValue(), Variant(node.text()));
    }

    const XmlNode root = document.documentElement();
    EXPECT_EQ(root.text(), "<d>textinner"); // comments and instructions are no text
    EXPECT_EQ(select(root, "@a").parentNode(), root);
    // The root element's parent is the document node, and only above that is there nothing.
    EXPECT_EQ(root.parentNode(), document.node());
    EXPECT_TRUE(document.node().parentNode().isNull());
    EXPECT_TRUE(XmlNode().parentNode().isNull());
    EXPECT_EQ(XmlNode().text(), "");
}

TEST(XmlDocumentNode, OutlivesItsDocument) {
    // Declared outside the block so that both handles are still there after the document object is
    // destroyed.
    XmlNode kept;
    XmlNodeList list;
    {
        XmlDocument document = parsed("<r><item>one</item><item>two</item></r>");
        kept = select(document.node(), "r/item[2]");
        ASSERT_EQ(document.selectNodes("r/item", &list), S_OK);
        // Loading again replaces the document's tree. The nodes selected before must keep pointing
        // into the old one, not into "<other/>".
        ASSERT_TRUE(document.loadXml("<other/>")); // the first tree is now held by nodes only
    }
    EXPECT_EQ(kept.text(), "two");
    EXPECT_EQ(kept.parentNode().nodeName(), "r");
    EXPECT_EQ(kept.xml(), "<item>two</item>");
    EXPECT_EQ(list.item(0).text(), "one");
    // The old tree can still be changed, not just read: the new element needs an owner that is
    // still alive.
    EXPECT_EQ(kept.appendElement("added").nodeName(), "added");
}

// --- Building ------------------------------------------------------------------------------------

TEST(XmlDocumentBuild, ElementXmlHasNoDeclarationTheDocumentHasOne) {
    XmlDocument document;
    XmlNode root = document.createDocumentElement("root");
    XmlNode item = root.appendElement("item");
    const std::string value = "a<b & \"c\"";
    ASSERT_EQ(item.setAttribute("name", "first"), S_OK);
    ASSERT_EQ(item.setAttribute("name", value), S_OK); // replaces

    // Double quotes become &quot; because the attribute is itself written in double quotes.
    EXPECT_EQ(item.xml(), "<item name=\"a&lt;b &amp; &quot;c&quot;\"/>");
    EXPECT_EQ(document.xml(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>" + item.xml() + "</root>\n");
    // Reads the value back through a second parse, so escaping and unescaping are shown to cancel
    // out.
    EXPECT_EQ(select(parsed(document.xml()).node(), "root/item/@name").text(), value);
}

// An element's markup is the same UTF-8 text whatever its document was read from or built
// as, and it stays so when the document is saved and loaded again.
TEST(XmlDocumentBuild, ElementXmlIsUtf8WhereverTheDocumentCameFrom) {
    // The same letter throughout: two bytes c3 a9 in UTF-8, the single byte e9 in ISO-8859-1.
    const std::string expected = "<r a=\"\xc3\xa9\">\xc3\xa9</r>";
    struct Case {
        const char* name;
        std::string text; // empty: built in memory
    };
    const Case cases[] = {
        {"text without declaration", "<r a='\xc3\xa9'>\xc3\xa9</r>"},
        {"text declared UTF-8",
         "<?xml version='1.0' encoding='UTF-8'?><r a='\xc3\xa9'>\xc3\xa9</r>"},
        {"text declared ISO-8859-1",
         "<?xml version='1.0' encoding='ISO-8859-1'?><r a='\xe9'>\xe9</r>"},
        {"character references", "<r a='&#xe9;'>&#233;</r>"},
        {"built in memory", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument document;
        if (c.text.empty()) {
            XmlNode root = document.createDocumentElement("r");
            ASSERT_EQ(root.setAttribute("a", "\xc3\xa9"), S_OK);
            ASSERT_EQ(root.appendText("\xc3\xa9"), S_OK);
        } else {
            ASSERT_TRUE(document.loadXml(c.text));
        }
        EXPECT_EQ(document.documentElement().xml(), expected);
        // Also covers the ISO-8859-1 case: the whole document is written with a declaration that
        // has to agree with its bytes, or this second parse would fail or read other letters.
        EXPECT_EQ(parsed(document.xml()).documentElement().xml(), expected);
    }
}

TEST(XmlDocumentBuild, AppendChildCopiesANodeOfAnotherDocument) {
    const XmlDocument source = parsed("<s><part kind='x'>text<sub/></part></s>");
    // Taken before the append, to compare with at the end.
    const std::string sourceXml = source.xml();
    XmlDocument target = parsed("<t/>");

    const XmlNode part = select(source.node(), "s/part");
    XmlNode appended = target.documentElement().appendChild(part);
    ASSERT_FALSE(appended.isNull());
    // Nodes of another document are copied, so the returned handle is a different node. Callers
    // have to go on with the returned one; the handle they passed in still belongs to the source.
    EXPECT_NE(appended, part);
    EXPECT_EQ(appended.parentNode(), target.documentElement());
    EXPECT_EQ(target.documentElement().xml(), "<t><part kind=\"x\">text<sub/></part></t>");

    // The copy is the target's own: changing it leaves the source as it was.
    ASSERT_EQ(appended.setAttribute("kind", "y"), S_OK);
    appended.appendElement("more");
    EXPECT_EQ(source.xml(), sourceXml);
}

// Within one document the node itself is moved and the same handle comes back. Text needs care
// here, because libxml2's xmlAddChild merges a text node into a neighbouring one and frees it,
// which would leave the handle x dangling.
TEST(XmlDocumentBuild, AppendChildMovesANodeOfTheSameDocument) {
    XmlDocument document = parsed("<r><a>x</a><b>y</b></r>");
    XmlNode b = select(document.node(), "r/b");
    const XmlNode x = select(document.node(), "r/a/text()");

    // Next to another text node the moved text stays a node of its own (and alive).
    EXPECT_EQ(b.appendChild(x), x);
    EXPECT_EQ(x.text(), "x");
    EXPECT_EQ(x.parentNode(), b);
    EXPECT_EQ(document.documentElement().xml(), "<r><a/><b>yx</b></r>");

    // A node never goes below itself.
    const XmlNode root = document.documentElement();
    // The root is an ancestor of b, so this would close the tree into a ring that never ends when
    // walked.
    EXPECT_TRUE(b.appendChild(root).isNull());
    EXPECT_TRUE(b.appendChild(b).isNull());
    // Only elements, text, comments and instructions are children; a document has one element.
    EXPECT_TRUE(b.appendChild(select(root, "/")).isNull());
    EXPECT_TRUE(document.node().appendElement("second").isNull());
    EXPECT_TRUE(document.node().appendChild(x).isNull());
    EXPECT_TRUE(XmlNode().appendChild(b).isNull());
    // Six refused calls later the markup is still the one from before them.
    EXPECT_EQ(document.documentElement().xml(), "<r><a/><b>yx</b></r>");
}

TEST(XmlDocumentBuild, ReplacedDocumentElementStaysUsable) {
    XmlDocument document = parsed("<old><keep>k</keep></old>");
    // Both handles point into the element that is about to lose its place as root; keep lies
    // inside it and so depends on the whole subtree surviving.
    const XmlNode old = document.documentElement();
    const XmlNode keep = select(old, "keep");

    // The old root is taken out of the document but not destroyed while handles to it exist.
    const XmlNode fresh = document.createDocumentElement("new");
    EXPECT_EQ(document.documentElement(), fresh);
    EXPECT_EQ(keep.text(), "k");
    EXPECT_EQ(old.xml(), "<old><keep>k</keep></old>");

    // It can come back into the tree without being freed twice.
    EXPECT_EQ(document.documentElement().appendChild(old), old);
    EXPECT_EQ(document.documentElement().xml(), "<new><old><keep>k</keep></old></new>");
}

TEST(XmlDocumentBuild, InsertBeforeAndRemoveKeepRemovedNodesUsable) {
    XmlDocument document = parsed("<r><a/><!-- c --><b/></r>");
    XmlNode root = document.documentElement();
    // The vector is a snapshot: its indexes go on meaning a, the comment and b, in that order,
    // however the tree is rearranged below.
    const std::vector<XmlNode> children = root.childNodes();
    ASSERT_EQ(children.size(), 3U);
    EXPECT_EQ(children[1].nodeName(), "#comment");

    // Moved before another child, then taken out and placed again: never freed twice.
    EXPECT_EQ(root.insertBefore(children[2], children[0]), children[2]);
    XmlNode a = children[0];
    // After b was moved to the front the order is b, a, comment; taking a out leaves b and the
    // comment.
    EXPECT_TRUE(a.remove());
    EXPECT_EQ(root.xml(), "<r><b/><!-- c --></r>");
    EXPECT_EQ(a.xml(), "<a/>");
    EXPECT_FALSE(a.remove()); // no longer in the tree
    // The comment is the reference, so a lands between b and the comment. The handle of a removed
    // node can be placed again directly.
    EXPECT_EQ(root.insertBefore(a, children[1]), a);
    EXPECT_EQ(root.xml(), "<r><b/><a/><!-- c --></r>");

    // The reference must be a child of the node; nothing goes below itself.
    EXPECT_TRUE(root.insertBefore(children[1], root).isNull());
    // Refused on two counts: root lies above a, and the comment is no child of a.
    EXPECT_TRUE(a.insertBefore(root, children[1]).isNull());
    EXPECT_TRUE(root.insertBefore(root, children[1]).isNull());
    EXPECT_FALSE(document.node().remove());
    EXPECT_EQ(root.xml(), "<r><b/><a/><!-- c --></r>");
}

TEST(XmlDocumentBuild, RejectsBadNamesAndNonElements) {
    XmlDocument document;
    // An XML name cannot begin with a digit. The failed attempts leave the document ready for the
    // valid root created next.
    EXPECT_TRUE(document.createDocumentElement("1bad").isNull());
    EXPECT_TRUE(document.createDocumentElement("").isNull());
    XmlNode root = document.createDocumentElement("root");
    EXPECT_TRUE(root.appendElement("a b").isNull());
    EXPECT_TRUE(root.appendElement("\xff\xfe").isNull());
    // Three codes for three causes: E_INVALIDARG for a name that is not allowed, E_FAIL for a node
    // that cannot take the attribute or text, and E_POINTER for a null node.
    EXPECT_EQ(root.setAttribute("", "v"), E_INVALIDARG);
    EXPECT_EQ(document.node().setAttribute("a", "v"), E_FAIL);
    EXPECT_EQ(XmlNode().setAttribute("a", "v"), E_POINTER);
    EXPECT_EQ(document.node().appendText("t"), E_FAIL);
    EXPECT_EQ(XmlNode().appendText("t"), E_POINTER);
    // None of the refused names, attributes or texts left anything behind in the tree.
    EXPECT_EQ(document.xml(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root/>\n");
}

// Values a document cannot hold would be written raw (or cut at a NUL) and the file would not
// load again: they are refused; every other value reads back exactly, as attribute and as text.
TEST(XmlDocumentBuild, AttributeValuesAndTextsAreTakenOnlyWhenTheyReadBackExactly) {
    struct Case {
        const char* name;
        std::string value;
        bool taken;
    };
    // Tab, line feed and carriage return are allowed but hard to keep: a parser turns them into
    // spaces in attributes and turns a carriage return into a line feed in text, unless they are
    // written as character references. The NUL value needs its length given, or the string would
    // end before it.
    const Case cases[] = {
        {"tab, line feed, carriage return", "a\tb\nc\rd", true},
        {"markup characters", "<&>\"'", true},
        {"delete character", "a\x7f", true},
        {"outside the basic plane", "\xf0\x9f\x94\xa7", true},
        {"last character before U+FFFE", "\xef\xbf\xbd", true},
        {"control character",
         "a\x01"
         "b",
         false},
        {"escape character", "\x1b[0m", false},
        {"embedded NUL", std::string("a\0b", 3), false},
        {"invalid UTF-8", "\xff\xfe\xc3", false},
        {"cut sequence", "caf\xc3", false},
        {"overlong encoding", "\xc0\xaf", false},
        {"U+FFFE", "\xef\xbf\xbe", false},
        {"U+FFFF", "\xef\xbf\xbf", false},
        {"surrogate", "\xed\xa0\x80", false},
    };
    test::TemporaryDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check on its own must agree with what setAttribute and appendText do with the same
        // value.
        EXPECT_EQ(IsXmlText(c.value), c.taken);
        XmlDocument document;
        XmlNode root = document.createDocumentElement("root");
        EXPECT_EQ(root.setAttribute("a", c.value), c.taken ? S_OK : E_INVALIDARG);
        // The element is created before its text is tried, so after a refusal it is still there,
        // only empty.
        EXPECT_EQ(root.appendElement("text").appendText(c.value), c.taken ? S_OK : E_INVALIDARG);
        const std::string path = directory.file("value.xml");
        ASSERT_EQ(document.save(path), S_OK);
        XmlDocument loaded;
        ASSERT_TRUE(loaded.load(path));
        // A refused attribute is absent after loading, not present with an empty or shortened
        // value.
        EXPECT_EQ(loaded.documentElement().attribute("a"),
                  c.taken ? std::optional<std::string>(c.value) : std::nullopt);
        EXPECT_EQ(loaded.documentElement().firstChildElement("text").text(),
                  c.taken ? c.value : std::string());
    }
}

// --- Saving --------------------------------------------------------------------------------------

TEST(XmlDocumentSave, RoundTripInUtf8) {
    test::TemporaryDirectory directory;
    const std::string path = directory.file("settings.xml");
    // Bytes e4, fc and df are single letters in ISO-8859-1. The literal is split before "e"
    // because a hex escape would otherwise swallow that letter as another digit.
    const XmlDocument latin1 =
        parsed("<?xml version='1.0' encoding='ISO-8859-1'?><r v='\xe4'>Gr\xfc\xdf"
               "e</r>");
    ASSERT_EQ(latin1.save(path), S_OK);

    // The encoding the text was read in does not survive saving; the declaration now names UTF-8,
    // and the two-byte letters checked below agree with it.
    EXPECT_THAT(test::ReadFileContent(path),
                StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    XmlDocument loaded;
    ASSERT_TRUE(loaded.load(path));
    EXPECT_EQ(loaded.documentElement().text(), "Gr\xc3\xbc\xc3\x9f"
                                               "e");
    EXPECT_EQ(select(loaded.node(), "r/@v").text(), "\xc3\xa4");
    // Nothing left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// libxml2 writes namespace names unescaped: a document whose namespace name holds '<', '&', a
// tab or a line break would be saved as text that does not load or loads otherwise, so it does
// not load in the first place.
TEST(XmlDocumentSave, WhatLoadsSavesToTextThatLoadsAgain) {
    struct Case {
        const char* name;
        const char* text;
        bool loads;
    };
    const Case cases[] = {
        {"plain namespace", "<r xmlns:p='urn:p' p:a='1'><p:e/></r>", true},
        {"escaped quote in a namespace name", "<r xmlns='urn:&quot;q'/>", true},
        {"less-than in a namespace name", "<r xmlns:p='urn:p&lt;'><p:e/></r>", false},
        {"ampersand in a nested default namespace", "<r><e xmlns='urn:a&amp;b'/></r>", false},
        {"line break in a namespace name", "<r xmlns:p='urn:p&#10;'/>", false},
        {"tab in a namespace name", "<r xmlns:p='urn:p&#9;'/>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument document;
        // Also true for the refused cases: loads says which answer is expected, and a surprise
        // ends the test.
        ASSERT_EQ(document.loadXml(c.text), c.loads);
        if (!c.loads) {
            XmlParseError error;
            document.getParseError(&error);
            // The reason has to mention the namespace, so that the refusal is not mistaken for an
            // ordinary syntax error.
            EXPECT_THAT(error.reason, HasSubstr("namespace"));
            continue;
        }
        XmlDocument again;
        EXPECT_TRUE(again.loadXml(document.xml())) << document.xml();
        // Saving what was loaded again gives the same text, so repeated saves do not change the
        // file any further.
        EXPECT_EQ(again.xml(), document.xml());
    }
}

// What people read and compare: elements that hold only elements and comments are laid out
// afresh, anything with text of its own stays as it was, and an indented text saves to itself.
TEST(XmlDocumentSave, IndentedLaysOutElementsAndKeepsText) {
    struct Case {
        const char* name;
        const char* text;
        const char* indented; // after the declaration line
    };
    // Whether an element is laid out depends on what it holds. Blanks between elements are
    // replaced by the new indentation, but in "<p>" the word "Hello" makes every blank count, and
    // "<t>" holds only blanks and no elements, so they are its text. xml:space='preserve' keeps
    // blanks that would otherwise go, and line breaks within a comment are left as they are.
    const Case cases[] = {
        {"written on one line", "<r><a x='1'><b/><b/></a><c/></r>",
         "<r>\n  <a x=\"1\">\n    <b/>\n    <b/>\n  </a>\n  <c/>\n</r>\n"},
        {"laid out otherwise", "<r>\n\t<a>\n\t\t<b/>   </a>\n\n\n<c/></r>",
         "<r>\n  <a>\n    <b/>\n  </a>\n  <c/>\n</r>\n"},
        {"comments, inside and around",
         "<!-- before --><r><!-- first\n     two lines --><a/></r><!-- after -->",
         "<!-- before -->\n<r>\n  <!-- first\n     two lines -->\n  <a/>\n</r>\n<!-- after -->\n"},
        {"text of its own, with its elements", "<r><p>Hello <b> bold </b>\n <i/></p><t>  </t></r>",
         "<r>\n  <p>Hello <b> bold </b>\n <i/></p>\n  <t>  </t>\n</r>\n"},
        {"space to keep", "<r><a xml:space='preserve'> <b/> </a></r>",
         "<r>\n  <a xml:space=\"preserve\"> <b/> </a>\n</r>\n"},
    };
    test::TemporaryDirectory directory;
    const std::string path = directory.file("indented.xml");
    constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XmlDocument document = parsed(c.text);
        ASSERT_EQ(document.save(path, XmlDocument::Layout::Indented), S_OK);
        const std::string saved = test::ReadFileContent(path);
        EXPECT_EQ(saved, std::string(kDeclaration) + c.indented);
        // The tree itself is left as it was.
        EXPECT_EQ(document.xml(), parsed(c.text).xml());
        const XmlDocument reloaded = parsed(saved);
        // Indenting an indented text must change nothing; otherwise each save would add blank
        // lines or deeper indentation.
        EXPECT_EQ(reloaded.xml(XmlDocument::Layout::Indented), saved);
    }
}

// Limits the size of files this process writes, as a full disk would.
class FileSizeLimit {
public:
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead, and that is the path to be tested.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        // Comes before the limit is lowered, so there is no moment when a write could still kill
        // the process.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        // Lowers only the soft limit. The hard limit stays, which is what lets the destructor
        // raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse: first the limit, then the signal handler, so the default reaction is not
    // back while the limit still applies.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(XmlDocumentSave, FailedSaveLeavesThePreviousFile) {
    test::TemporaryDirectory directory;
    const std::string path = directory.write("settings.xml", "<previous/>");

    XmlDocument big;
    XmlNode root = big.createDocumentElement("big");
    // 200 items of 1000 letters make more than 200,000 bytes, far above the 16,384 allowed below,
    // so the save has to break off partway.
    for (int i = 0; i < 200; ++i)
        root.appendElement("item").setAttribute("text", std::string(1000, 'x'));
    {
        // The limit covers the whole process, so it is held just for the save and ends with this
        // block, before anything else writes.
        const FileSizeLimit limit(16 * 1024);
        EXPECT_EQ(big.save(path), E_FAIL);
    }
    EXPECT_EQ(test::ReadFileContent(path), "<previous/>");
    // The old file is the only entry: a save that breaks off leaves no half-written file next to
    // it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()),
                            std::filesystem::directory_iterator()),
              1);

    // Failures before the first byte is written, a directory that does not exist and an empty
    // path, give the same code as a full disk.
    EXPECT_EQ(big.save(directory.file("no/such/directory/settings.xml")), E_FAIL);
    EXPECT_EQ(big.save(""), E_FAIL);
}

// --- Hostile input -------------------------------------------------------------------------------

TEST(XmlDocumentSafety, NothingOutsideTheDocumentIsRead) {
    const std::string path = kFixtures + "external-entities.xml";
    // Shows that the marker really is in the file; otherwise its absence from the results below
    // would mean nothing.
    ASSERT_THAT(test::ReadFileContent(kFixtures + "secret.txt"), HasSubstr(kSecretMarker));

    XmlDocument fromFile;
    XmlDocument fromText;
    ASSERT_TRUE(fromFile.load(path));
    // The same content is also loaded as text, since loading from a file and from memory are
    // separate entries and both have to leave external entities unread.
    ASSERT_TRUE(fromText.loadXml(test::ReadFileContent(path)));
    for (const XmlDocument* document : {&fromFile, &fromText}) {
        for (const std::string& text :
             {document->node().text(), document->xml(), select(document->node(), "//local").text(),
              select(document->node(), "//system").text(),
              select(document->node(), "//declared").text()}) {
            EXPECT_THAT(text, Not(HasSubstr(kSecretMarker)));
            // This is how the first line of a Unix password file usually begins, so it would
            // reveal a system file pulled in through an entity.
            EXPECT_THAT(text, Not(HasSubstr("root:x:0")));
        }
        XmlNode attribute;
        // The root element must not have gained the attribute "leak" by way of a declaration from
        // elsewhere.
        EXPECT_EQ(document->selectSingleNode("settings/@leak", &attribute), S_FALSE);
    }
}

std::string repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Declares "leaf" with leafLength letters and "wide" with width references to it, so one use of
// "wide" stands for leafLength * width letters: with 100 and 100, that is 10,000.
std::string entityDeclarations(std::size_t leafLength, int width) {
    return "<!DOCTYPE r [<!ENTITY leaf \"" + std::string(leafLength, 'x') + "\"><!ENTITY wide \"" +
           repeat("&leaf;", width) + "\">]>";
}

// Entities nested two levels deep, `references` uses of the outer one: libxml2 accepts such
// documents, yet reading their text expands every reference.
std::string nestedEntityDocument(std::size_t leafLength, int width, int references) {
    // Each reference sits in an element of its own, so the total is leafLength * width *
    // references letters, while the document grows only with their sum.
    return entityDeclarations(leafLength, width) + "<r>" + repeat("<e>&wide;</e>", references) +
           "</r>";
}

TEST(XmlDocumentSafety, EntityBombsDoNotLoad) {
    const struct {
        const char* name;
        std::string text;
    } bombs[] = {
        {"billion laughs", test::ReadFileContent(kFixtures + "billion-laughs.xml")},
        // 18 KB expanding to 5 GB of text.
        {"wide entities", nestedEntityDocument(5000, 1000, 1000)},
        // No text at all, but 20 million references to walk.
        {"empty entities", nestedEntityDocument(0, 10000, 2000)},
        // 30 KB giving 20 MB of attribute values.
        {"in attributes",
         entityDeclarations(100, 100) + "<r>" + repeat("<e a='&wide;'/>", 2000) + "</r>"},
    };
    for (const auto& bomb : bombs) {
        SCOPED_TRACE(bomb.name);
        XmlDocument document;
        EXPECT_FALSE(document.loadXml(bomb.text));
        // All the bombs are reported under this one code, whether they grow through depth, width,
        // sheer number of references or attribute values, and none of them leaves a partial tree.
        EXPECT_EQ(parseErrorOf(document).code, XML_ERR_ENTITY_LOOP);
        EXPECT_TRUE(document.documentElement().isNull());
    }
}

// A load with a memory bound stops as soon as the tree would grow past it, however the text is
// made (many small elements, attributes, long texts), and counts what estimatedBytes counts.
TEST(XmlDocumentSafety, ALoadStopsAtItsMemoryBound) {
    struct Case {
        const char* name;
        std::string xml;
    };
    // Four documents that are poor in text but rich in nodes, 2000 times over. A bound that
    // counted only letters would let them through, since the memory goes into the nodes
    // themselves.
    std::string elements = "<r>";
    std::string attributes = "<r>";
    std::string references = "<!DOCTYPE r [<!ENTITY e 'x'>]><r>";
    std::string instructions = "<r>";
    for (int index = 0; index < 2000; ++index) {
        elements += "<e/>";
        attributes += "<e a='1' b='2' c='3'/>";
        references += "&e;";
        instructions += "<?p?>";
    }
    const Case cases[] = {
        {"small elements", elements + "</r>"},
        {"attributes", attributes + "</r>"},
        {"entity references", references + "</r>"},
        {"processing instructions", instructions + "</r>"},
        {"long text", "<r>" + std::string(100'000, 'x') + "<!--" + std::string(5000, 'c') +
                          "--><![CDATA[" + std::string(5000, 'd') + "]]></r>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument whole;
        ASSERT_TRUE(whole.loadXml(c.xml));
        // Measured on a load without a bound, so the limits below follow from the tree's real
        // estimate and need no fixed numbers.
        const std::size_t bytes = whole.estimatedBytes();
        // The tree takes more room than its source text, so the length of the text is no
        // substitute for the estimate.
        EXPECT_GT(bytes, c.xml.size());

        XmlDocument bounded;
        // A tenth above the estimate must be enough: the running count during loading may differ a
        // little from estimatedBytes, but not by more than that.
        EXPECT_TRUE(bounded.loadXml(c.xml, bytes + bytes / 10));
        // With half the estimate the load must fail, even though the same object has just loaded
        // this text successfully; the bound belongs to the single call.
        EXPECT_FALSE(bounded.loadXml(c.xml, bytes / 2));
        XmlParseError error;
        bounded.getParseError(&error);
        EXPECT_EQ(error.code, XmlDocument::kXmlOverMemoryBound);
    }
    // A text that does not parse is told as such, whatever the bound.
    XmlDocument broken;
    // The bound of 1,048,576 bytes is far beyond what these ten characters need, so the mismatched
    // tag is the only possible cause.
    EXPECT_FALSE(broken.loadXml("<r><e></r>", 1 << 20));
    XmlParseError error;
    broken.getParseError(&error);
    EXPECT_NE(error.code, XmlDocument::kXmlOverMemoryBound);
    EXPECT_NE(error.code, 0);
}

TEST(XmlDocumentSafety, ModestEntitiesStillExpand) {
    // "both" uses "name" twice, so it stands for "Calden Calden" in the attribute as well as in
    // the element. Ordinary nesting like this must not fall under the limits that stop the bombs.
    const XmlDocument document =
        parsed("<!DOCTYPE r [<!ENTITY name \"Calden\"><!ENTITY both \"&name; &name;\">]>"
               "<r title='&both;'><a>&both;!</a><b>&amp;&lt;</b></r>");
    EXPECT_EQ(select(document.node(), "r/a").text(), "Calden Calden!");
    EXPECT_EQ(select(document.node(), "r/@title").nodeValue(), Variant("Calden Calden"));
    EXPECT_EQ(select(document.node(), "r/b").text(), "&<");

    // Up to about a megabyte more text than the document itself is allowed.
    XmlDocument accepted;
    // 100 * 100 * 80 gives 800,000 letters from a document of under 2 KB. That is a large
    // expansion but below the allowance, so the limit depends on the amount of added text and not
    // on the ratio alone.
    ASSERT_TRUE(accepted.loadXml(nestedEntityDocument(100, 100, 80)));
    EXPECT_EQ(accepted.documentElement().text().size(), 800000u);
}

} // namespace
} // namespace calden
