/*
 * Tests the XML helper functions from plain text formatting up to typed reads through XPath. The
 * formatting tests pin down how buffers grow and where long texts are cut. The document tests
 * cover creation and loading, and the reader tests share one small configuration document. Output
 * variables mostly start with a marker value, so a test can tell whether a failing call left them
 * alone, cleared them or overwrote them.
 */
#include "xml/XmlHelpers.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/RecordingUserServices.h"

namespace calden {
namespace {

using ::testing::ElementsAre;

// --- FormatString --------------------------------------------------------------------------------

TEST(XmlFormatString, FormatsStringsAndNumbers) {
    std::string out = "old";
    EXPECT_EQ(FormatString(&out, "%s=%d (%s)", std::string("width"), 42, "px"), S_OK);
    EXPECT_EQ(out, "width=42 (px)");
    EXPECT_EQ(FormatString(nullptr, "%d", 1), E_POINTER);
}

// Formats `length` characters through "%s", recording the capacities tried.
HRESULT formatRecording(std::size_t length, std::vector<std::size_t>* capacities,
                        std::string* out) {
    const std::string text(length, 'x');
    // The 2 is the base added to the growing part of the capacity: 2 + 512 on the first try, 2 +
    // 1024 on the second.
    return detail::FormatWithGrowingBuffer(
        2,
        [&](char* buffer, std::size_t capacity) {
            capacities->push_back(capacity);
            // snprintf returns the length the whole text needs, without the terminator, even when
            // it had to cut. A result equal to the capacity or above it therefore means that the
            // text did not fit.
            return std::snprintf(buffer, capacity, "%s", text.c_str());
        },
        out);
}

// 600 characters need 601 bytes with the terminator: 514 is too small and 1026 is enough, so
// exactly two tries are recorded.
TEST(XmlFormatString, GrowsTheBufferUntilTheTextFits) {
    std::vector<std::size_t> capacities;
    std::string out;
    ASSERT_EQ(formatRecording(600, &capacities, &out), S_OK);
    EXPECT_THAT(capacities, ElementsAre(2 + 512, 2 + 1024));
    EXPECT_EQ(out, std::string(600, 'x'));

    // One character less than the largest buffer still fits.
    capacities.clear();
    ASSERT_EQ(formatRecording(detail::kMaxFormatCapacity - 1, &capacities, &out), S_OK);
    EXPECT_EQ(out.size(), detail::kMaxFormatCapacity - 1);
    EXPECT_EQ(capacities.back(), detail::kMaxFormatCapacity);
}

// A text of kMaxFormatCapacity characters needs one byte more than the largest buffer because of
// the terminator, so even the last try fails. The ten doubling steps run from 2 + 512 to 2 +
// 262144, and the cap makes the eleventh try.
TEST(XmlFormatString, GivesUpAtTheLargestBufferLeavingOutUntouched) {
    std::vector<std::size_t> capacities;
    std::string out = "untouched";
    EXPECT_EQ(formatRecording(detail::kMaxFormatCapacity, &capacities, &out), E_FAIL);
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(capacities.front(), 2u + 512u);
    EXPECT_EQ(capacities.back(), detail::kMaxFormatCapacity);
    EXPECT_EQ(capacities.size(), 11u); // 514, 1026, ... 262146, then the cap

    // The same through FormatString itself.
    const std::string huge(detail::kMaxFormatCapacity, 'y');
    EXPECT_EQ(FormatString(&out, "%s", huge), E_FAIL);
    EXPECT_EQ(out, "untouched");
}

// --- ShowTranslationError ------------------------------------------------------------------------

TEST(XmlShowTranslationError, ShowsAPlainBoxWithTheFormattedText) {
    test::RecordingUserServices services;
    // The percent signs arrive as an argument and not as the format, so they must come out
    // unchanged instead of being expanded a second time.
    ShowTranslationError(services, "%s", "100% sure %d %s");
    ShowTranslationError(services, "code %08X", 0x8007000Eu);
    ASSERT_EQ(services.messages.size(), 2u);
    const MessageRequest& box = services.messages[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.caption, "TranslationError");
    EXPECT_EQ(box.text, "100% sure %d %s");
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.icon, MessageIcon::None);
    EXPECT_EQ(services.messages[1].text, "code 8007000E");
}

// At most 4095 bytes are shown, and a UTF-8 character that would straddle this limit is dropped
// whole. 4094 letters plus a two-byte character make 4096 bytes, so only the letters remain. With
// 4093 letters the same character ends exactly at 4095 and stays. The three-byte character behaves
// alike: it is dropped after 4093 letters and kept after 4092, where only the tail is lost.
TEST(XmlShowTranslationError, CutsLongTextsAtACharacterBoundary) {
    const std::string umlaut = "\xc3\xa4";   // two bytes
    const std::string euro = "\xe2\x82\xac"; // three bytes
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {std::string(5000, 'a'), std::string(4095, 'a')},
        {std::string(4094, 'a') + umlaut, std::string(4094, 'a')},
        {std::string(4093, 'a') + umlaut, std::string(4093, 'a') + umlaut},
        {std::string(4093, 'a') + euro + "tail", std::string(4093, 'a')},
        {std::string(4092, 'a') + euro + "tail", std::string(4092, 'a') + euro},
    };
    for (const auto& example : cases) {
        // A fresh recorder for each case keeps the expected count at one.
        test::RecordingUserServices services;
        ShowTranslationError(services, "%s", example.text.c_str());
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_EQ(services.messages[0].text, example.shown) << example.text.size();
    }
}

// --- Documents -----------------------------------------------------------------------------------

TEST(XmlDocuments, CreatesOnlyKnownDocumentClasses) {
    for (const Guid& known : {CLSID_DOMDocument30, CLSID_DOMDocument}) {
        std::optional<XmlDocument> document = CreateDomDocument(known);
        ASSERT_TRUE(document.has_value());
        // A new document has no root element yet, but it must be usable enough to create one.
        EXPECT_TRUE(document->documentElement().isNull());
        EXPECT_FALSE(document->createDocumentElement("root").isNull());
    }
    // The GUID is well formed, so the refusal comes from the class being unknown and not from the
    // text of the GUID.
    EXPECT_FALSE(CreateDomDocument(MakeGuid("{00000000-0000-0000-C000-000000000046}")));
}

TEST(XmlDocuments, LoadsFromTextOrNothing) {
    const std::optional<XmlDocument> document = LoadDomDocumentFromXml("<root a='1'/>");
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->documentElement().nodeName(), "root");
    // Text that is not well formed yields no document at all, so callers never get a half-loaded
    // one. Empty text counts as a failure too.
    EXPECT_FALSE(LoadDomDocumentFromXml("<root>"));
    EXPECT_FALSE(LoadDomDocumentFromXml(""));
}

// --- Readers -------------------------------------------------------------------------------------

class XmlReaders : public ::testing::Test {
protected:
    // Dereferencing the optional relies on the literal being well formed. config_ is taken from
    // document_, so document_ must stay declared first.
    XmlReaders()
        : document_(
              *LoadDomDocumentFromXml("<config empty='' word='abc' answer='42' big='99999999999'>"
                                      "<count> 7 </count><name>element text</name></config>")),
          config_(document_.documentElement()) {}

    XmlDocument document_;
    XmlNode config_;
};

TEST_F(XmlReaders, HasNode) {
    EXPECT_TRUE(HasNode(config_, "@answer"));
    // Paths are relative to the node passed in: from the document node the path has to name config
    // first, from config_ it must not.
    EXPECT_TRUE(HasNode(document_.node(), "config/count"));
    EXPECT_FALSE(HasNode(config_, "@missing"));
    EXPECT_FALSE(HasNode(config_, "count(*)")); // not a node set
    // A malformed expression, an empty one and a null node all answer false, so HasNode alone
    // cannot tell a bad path from an absent node.
    EXPECT_FALSE(HasNode(config_, "["));
    EXPECT_FALSE(HasNode(config_, ""));
    EXPECT_FALSE(HasNode(XmlNode(), "config"));
}

// One read starting at config_, with the result code and the number expected from it.
struct LongCase {
    const char* xpath;
    HRESULT result;
    std::int32_t value; // what out holds afterwards; -1 is untouched
};

TEST_F(XmlReaders, ReadNodeLong) {
    // An empty attribute reads as 0 and not as an error, and the blanks around the 7 in count are
    // ignored. 99999999999 lies above the 32-bit maximum of 2147483647, which gives an overflow
    // instead of a type mismatch. A missing node and a malformed path share E_FAIL, while an empty
    // path is rejected as an invalid argument.
    const LongCase cases[] = {
        {"@empty", S_OK, 0},
        {"@answer", S_OK, 42},
        {"count", S_OK, 7}, // an element's text
        {"@word", DISP_E_TYPEMISMATCH, -1},
        {"@big", DISP_E_OVERFLOW, -1},
        {"@missing", E_FAIL, -1},
        {"[", E_FAIL, -1},
        {"", E_INVALIDARG, -1},
    };
    for (const LongCase& example : cases) {
        SCOPED_TRACE(example.xpath);
        std::int32_t out = -1;
        EXPECT_EQ(ReadNodeLong(&out, config_, example.xpath), example.result);
        EXPECT_EQ(out, example.value);
    }
    std::int32_t out = -1;
    EXPECT_EQ(ReadNodeLong(&out, XmlNode(), "@answer"), E_POINTER);
    EXPECT_EQ(ReadNodeLong(nullptr, config_, "@answer"), E_POINTER);
}

struct StringCase {
    const char* xpath;
    HRESULT result;
    const char* value; // what out holds afterwards
};

// Unlike ReadNodeLong, which accepts the text of an element, this reader takes the node's own
// value. The name element therefore fails with a type mismatch although it contains text.
TEST_F(XmlReaders, ReadNodeStringNeedsAnAttribute) {
    const StringCase cases[] = {
        {"@word", S_OK, "abc"},
        {"@empty", S_OK, ""},
        {"name", DISP_E_TYPEMISMATCH, "untouched"}, // an element has no value
        {"@missing", E_FAIL, "untouched"},
        {"", E_INVALIDARG, "untouched"},
    };
    for (const StringCase& example : cases) {
        SCOPED_TRACE(example.xpath);
        std::string out = "untouched";
        EXPECT_EQ(ReadNodeString(&out, config_, example.xpath), example.result);
        EXPECT_EQ(out, example.value);
    }
    std::string out;
    EXPECT_EQ(ReadNodeString(&out, XmlNode(), "@word"), E_POINTER);
    EXPECT_EQ(ReadNodeString(nullptr, config_, "@word"), E_POINTER);
}

// Differs from ReadNodeString in one case: a missing node is a success with found set to false.
// Other failures keep their error codes and also report found as false.
TEST_F(XmlReaders, ReadOptionalNodeString) {
    const struct {
        const char* xpath;
        HRESULT result;
        bool found;
        const char* value;
    } cases[] = {
        {"@word", S_OK, true, "abc"},
        {"@missing", S_OK, false, "untouched"},
        {"name", DISP_E_TYPEMISMATCH, false, "untouched"},
        {"", E_INVALIDARG, false, "untouched"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.xpath);
        std::string out = "untouched";
        // Starts as the opposite of the expected value, so the test passes only if the call writes
        // the flag in every case.
        bool found = !example.found;
        EXPECT_EQ(ReadOptionalNodeString(&out, &found, config_, example.xpath), example.result);
        EXPECT_EQ(found, example.found);
        EXPECT_EQ(out, example.value);
    }
    std::string out;
    bool found = true;
    EXPECT_EQ(ReadOptionalNodeString(&out, &found, XmlNode(), "@word"), E_POINTER);
    // The flag is written even when the node is null.
    EXPECT_FALSE(found);
    EXPECT_EQ(ReadOptionalNodeString(&out, nullptr, config_, "@word"), E_POINTER);
}

// The same variable is reused from call to call, so it changes type along the way: Int32 5, then
// Int32 42, then the string "42". The requested type decides what is stored, not the type the
// variable held before.
TEST_F(XmlReaders, ReadNodeValueConvertsInPlace) {
    Variant value = 5;
    EXPECT_EQ(ReadNodeValue(config_, "@answer", &value, VariantType::Int32), S_OK);
    EXPECT_EQ(value, Variant(42));
    EXPECT_EQ(ReadNodeValue(config_, "@answer", &value, VariantType::String), S_OK);
    EXPECT_EQ(value, Variant("42"));
    EXPECT_EQ(ReadNodeValue(config_, "@word", &value, VariantType::Int32), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ReadNodeValue(config_, "@missing", &value, VariantType::Int32), E_FAIL);
    EXPECT_EQ(ReadNodeValue(config_, "[", &value, VariantType::Int32), E_FAIL);
    EXPECT_EQ(ReadNodeValue(config_, "", &value, VariantType::Int32), E_INVALIDARG);
    EXPECT_EQ(ReadNodeValue(config_, "@answer", nullptr, VariantType::Int32), E_POINTER);
    EXPECT_EQ(ReadNodeValue(XmlNode(), "@answer", &value, VariantType::Int32), E_POINTER);
}

// With usable arguments the output is cleared before the search, so it ends up empty when nothing
// is found or the path is malformed. A null node is refused before that step and the old text
// survives. This function reports null arguments as E_INVALIDARG and keeps E_POINTER for a path
// that selects nothing, unlike the readers above.
TEST_F(XmlReaders, SelectNodeText) {
    std::string out = "old";
    EXPECT_EQ(SelectNodeText(config_, "name", &out), S_OK);
    EXPECT_EQ(out, "element text");
    EXPECT_EQ(SelectNodeText(document_.node(), "config/@word", &out), S_OK);
    EXPECT_EQ(out, "abc");

    // Nothing selected: out is cleared all the same.
    out = "old";
    EXPECT_EQ(SelectNodeText(config_, "missing", &out), E_POINTER);
    EXPECT_EQ(out, "");
    out = "old";
    EXPECT_EQ(SelectNodeText(config_, "[", &out), E_FAIL);
    EXPECT_EQ(out, "");

    out = "old";
    EXPECT_EQ(SelectNodeText(XmlNode(), "name", &out), E_INVALIDARG);
    EXPECT_EQ(out, "old");
    EXPECT_EQ(SelectNodeText(config_, "name", nullptr), E_INVALIDARG);
}

} // namespace
} // namespace calden
