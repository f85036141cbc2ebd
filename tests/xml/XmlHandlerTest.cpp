/*
 * Checks how a failed XML load becomes readable text, first through FormatParseError alone and
 * then through the two GetParseError methods built on the same layout. A shared fixture holds a
 * document that failed to load, both handlers and a recorder for message boxes. Only the
 * translation handler is given the recorder, so an empty recorder after its calls proves that it
 * stayed silent.
 */
#include "xml/XmlHandler.h"

#include <string>

#include <gtest/gtest.h>

#include "support/RecordingUserServices.h"

namespace calden {
namespace {

TEST(XmlParseErrorText, Layout) {
    const struct {
        XmlParseError error;
        const char* text;
    } cases[] = {
        {{0x4c, 1, 1, ""}, "Error 0x0000004c\nLine 1, Column 1\n\n"},
        {{0xc00cee2d, 12, 345, "Unexpected end of input"},
         "Error 0xc00cee2d\nLine 12, Column 345\n\nUnexpected end of input"},
        {{0, 0, 0, ""}, "Error 0x00000000\nLine 0, Column 0\n\n"},
    };
    for (const auto& example : cases)
        EXPECT_EQ(FormatParseError(example.error), example.text);
}

// A document whose parse error cannot be read.
class UnreadableErrorDocument : public XmlDocument {
public:
    // Leaves the caller's XmlParseError unwritten, so a handler has nothing but the result code to
    // go by.
    HRESULT getParseError(XmlParseError*) const override { return E_OUTOFMEMORY; }
};

class XmlHandlerParseError : public ::testing::Test {
protected:
    XmlHandlerParseError() { broken_.loadXml("<a>\n  <b>"); }

    test::RecordingUserServices services_;
    CXMLHandlerImpl window_;
    // Takes services_ at construction, so services_ has to be declared before it.
    CZetFDTXMLHandlerImpl translation_{services_};
    XmlDocument broken_;
};

TEST_F(XmlHandlerParseError, BothDescribeAFailedLoadAlike) {
    XmlParseError error;
    ASSERT_EQ(broken_.getParseError(&error), S_OK);
    ASSERT_FALSE(error.reason.empty());
    const std::string expected = FormatParseError(error);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(expected.rfind("Error 0x", 0), 0u);
    EXPECT_NE(expected.find("\nLine 2, Column "), std::string::npos);

    std::string text = "previous";
    EXPECT_EQ(window_.GetParseError(&broken_, &text), S_OK);
    EXPECT_EQ(text, expected);
    // Reset so that the second handler has to write the text itself.
    text = "previous";
    EXPECT_EQ(translation_.GetParseError(&broken_, &text), S_OK);
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(services_.messages.empty());
}

TEST_F(XmlHandlerParseError, NullArguments) {
    std::string text = "previous";
    EXPECT_EQ(window_.GetParseError(nullptr, &text), E_POINTER);
    EXPECT_EQ(window_.GetParseError(&broken_, nullptr), E_POINTER);
    EXPECT_EQ(translation_.GetParseError(nullptr, &text), E_POINTER);
    EXPECT_EQ(translation_.GetParseError(&broken_, nullptr), E_POINTER);
    EXPECT_EQ(text, "previous");
    EXPECT_TRUE(services_.messages.empty());
}

TEST_F(XmlHandlerParseError, UnreadableErrorIsReportedOnlyByTheTranslationHandler) {
    const UnreadableErrorDocument document;
    std::string text = "previous";

    EXPECT_EQ(window_.GetParseError(&document, &text), E_OUTOFMEMORY);
    EXPECT_EQ(text, "previous");
    EXPECT_TRUE(services_.messages.empty());

    EXPECT_EQ(translation_.GetParseError(&document, &text), E_OUTOFMEMORY);
    EXPECT_EQ(text, "previous");
    // Stops the test here if no box was recorded, because the next line indexes the first one.
    ASSERT_EQ(services_.messages.size(), 1u);
    const MessageRequest& box = services_.messages[0];
    EXPECT_EQ(box.text, "CZetFDTXMLHandlerImpl::GetParseError\n"
                        "get_parseError on IXMLDOMDocument failed!\n"
                        "(CODE == 8007000E)");
    EXPECT_EQ(box.caption, "TranslationError");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.icon, MessageIcon::None);
}

} // namespace
} // namespace calden
