// The XML loader: "<document>\n%%\n<XPaths, one a line>". A document that loads is saved, and
// what was saved loads again with the same content; saved indented, it loads again and indents
// to the same text; its text stays within the loader's budget for entity expansion. Each XPath
// gives the same first node through selectSingleNode as through selectNodes, and the value
// readers agree with it.

#include "FuzzSupport.h"
#include "xml/XmlHelpers.h"

using namespace calden;

namespace {

// The loader refuses a document whose entity references expand to more text than 1 MiB plus
// ten times its own size (xml/XmlDocument.cpp).
std::size_t ExpansionBudget(std::size_t inputSize) {
    return (std::size_t{1} << 20) + 10 * inputSize;
}

constexpr std::size_t kMaxXPaths = 8;

void checkSaved(const fuzz::Scratch& scratch, const XmlDocument& document, std::string_view input) {
    const std::string text = document.xml();
    XmlDocument again;
    XmlParseError error;
    const bool reloaded = again.loadXml(text);
    again.getParseError(&error);
    FUZZ_REQUIRE(reloaded, "the saved text does not load: " + error.reason + " at line " +
                               std::to_string(error.line) + "\nloaded:\n" + fuzz::Printable(input) +
                               "\nsaved:\n" + fuzz::Printable(text));
    // The content must come back as it was saved. The document type declaration is written as
    // libxml2 keeps it, which may normalise white space in attribute defaults on the next read;
    // the program reads no defaults from it.
    const std::string content = document.documentElement().xml();
    FUZZ_REQUIRE(again.documentElement().xml() == content,
                 "saving what was saved changed it:\n" + fuzz::Printable(text) + "\nbecame\n" +
                     fuzz::Printable(again.xml()));

    const std::string file = scratch.file("document.xml");
    FUZZ_REQUIRE(document.save(file) == S_OK, "the document could not be saved to a file");
    XmlDocument fromFile;
    FUZZ_REQUIRE(fromFile.load(file) && fromFile.documentElement().xml() == content,
                 "the saved file does not load as the text it was saved from");

    // Laid out for people, it loads again and lays out to the same text (the document type
    // declaration aside, as above).
    const std::string indented = document.xml(XmlDocument::Layout::Indented);
    XmlDocument reindented;
    FUZZ_REQUIRE(!indented.empty() && reindented.loadXml(indented),
                 "the indented text does not load:\n" + fuzz::Printable(indented));
    FUZZ_REQUIRE(document.hasDocumentType() ||
                     reindented.xml(XmlDocument::Layout::Indented) == indented,
                 "indenting the indented text changed it:\n" + fuzz::Printable(indented) +
                     "\nbecame\n" + fuzz::Printable(reindented.xml(XmlDocument::Layout::Indented)));
}

void checkXPath(const XmlDocument& document, const std::string& xpath) {
    XmlNode single;
    const HRESULT singleResult = document.selectSingleNode(xpath, &single);
    XmlNodeList all;
    const HRESULT allResult = document.selectNodes(xpath, &all);
    FUZZ_REQUIRE(Failed(singleResult) == Failed(allResult),
                 "selectSingleNode and selectNodes disagree on " + fuzz::Printable(xpath));
    if (Failed(singleResult))
        return;
    FUZZ_REQUIRE((singleResult == S_OK) == (all.length() > 0) && single == all.item(0),
                 "the first node differs for " + fuzz::Printable(xpath));
    FUZZ_REQUIRE(HasNode(document.node(), xpath) == !single.isNull(),
                 "HasNode disagrees for " + fuzz::Printable(xpath));
    std::string text;
    const HRESULT textResult = SelectNodeText(document.node(), xpath, &text);
    FUZZ_REQUIRE(Succeeded(textResult) == !single.isNull() &&
                     (single.isNull() || text == single.text()),
                 "SelectNodeText disagrees for " + fuzz::Printable(xpath));
    std::string value;
    bool found = false;
    ReadOptionalNodeString(&value, &found, document.node(), xpath);
    std::int32_t number = 0;
    ReadNodeLong(&number, document.node(), xpath);
    for (std::size_t i = 0; i < all.length() && i < 4; ++i) {
        const XmlNode node = all.item(i);
        node.nodeName();
        node.nodeValue();
        node.parentNode().nodeName();
        node.xml();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Scratch scratch;
    const auto parts = fuzz::SplitParts(fuzz::AsText(data, size), 2);
    XmlDocument document;
    if (!document.loadXml(parts[0])) {
        XmlParseError error;
        document.getParseError(&error);
        FUZZ_REQUIRE(error.code != 0, "a refused document without an error code");
        FUZZ_REQUIRE(document.documentElement().isNull(), "a refused document kept content");
        return 0;
    }
    const XmlNode root = document.documentElement();
    FUZZ_REQUIRE(!root.isNull(), "a loaded document without a document element");
    FUZZ_REQUIRE(root.text().size() <= ExpansionBudget(parts[0].size()),
                 "the text of a loaded document is over the budget: " +
                     std::to_string(root.text().size()) + " bytes");
    checkSaved(scratch, document, parts[0]);

    std::string_view xpaths = parts[1];
    for (std::size_t n = 0; n < kMaxXPaths && !xpaths.empty(); ++n) {
        const auto end = xpaths.find('\n');
        checkXPath(document, std::string(xpaths.substr(0, end)));
        xpaths.remove_prefix(end == std::string_view::npos ? xpaths.size() : end + 1);
    }
    return 0;
}
