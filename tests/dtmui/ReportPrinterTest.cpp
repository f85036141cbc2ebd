// The printed parameter report: its HTML shows every text as it is and every parameter, and
// printing to a PDF file writes a document named after the device, or says why it did not.

#include "dtmui/ReportPrinter.h"

#include <filesystem>
#include <string>
#include <string_view>

#include <QPrinter>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "support/ShippedDeviceTypes.h"
#include "support/TemporaryDirectory.h"
#include "support/TranslationSetup.h"

namespace calden::pluginframe {
namespace {

// Checks the parameter report in two ways: as HTML, which a QTextDocument reads back so that the
// tests compare what a reader would see, and as a PDF written through a print target that stands
// in for the print dialog. Both start from this one device, which tests copy before changing it.
// The PDF tests share a fixture that keeps the temporary directory and the error text, and the
// document title is parsed out of the raw PDF bytes by two helpers.
const ProjectDevice kDevice{"PT-101 Süd",
                            "PressureTransmitter",
                            12,
                            {{"RangeLower", "-0.500"},
                             {"RangeUpper", "16"},
                             {"PressureUnit", "mbar"},
                             {"Damping", "On"},
                             {"DampingTime", "2.5"}}};

TEST(ParameterReportHtml, ShowsEveryTextAsItIsAndEveryParameter) {
    ProjectDevice device = kDevice;
    // Markup characters go into the tag, a parameter name and a value, so a missing escape in one
    // of these places would turn text into tags.
    device.tag = "<b>&";
    device.parameters.push_back({"<i>Note", "a&b \"c\""});
    const QString html =
        ParameterReportHtml(device, calden::test::ShippedDeviceType(device.type), DtmTexts());
    // The raw HTML must not hold the texts unescaped. The second check also means that the report
    // cannot use a plain <i> tag of its own.
    EXPECT_FALSE(html.contains(QStringLiteral("<b>&")));
    EXPECT_FALSE(html.contains(QStringLiteral("<i>")));

    // Parsing the HTML undoes the escaping, so the plain text must show the original characters
    // again.
    QTextDocument document;
    document.setHtml(html);
    const QString shown = document.toPlainText();
    for (const char* text :
         {"<b>&", "Offline parameters", "Device tag", "Pressure transmitter", "Bus address", "12",
          "Lower range value", "-0.500 mbar", "Upper range value", "16 mbar", "Pressure unit",
          "Damping", "On", "Damping time", "2.5 s", "<i>Note", "a&b \"c\""})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(document.metaInformation(QTextDocument::DocumentTitle),
              QStringLiteral("<b>& – Offline parameters"));
}

TEST(ParameterReportHtml, WritesNumbersAsTheLanguageDoesAndBothColumnHeadsAlike) {
    test::TranslationSetup setup;
    setup.setTranslationPath(std::string(CALDEN_SOURCE_DIR) + "/Translation/");
    DtmTexts texts(setup.create());
    // The German expectations below mean nothing without the language, so the test stops here if
    // it cannot be selected.
    ASSERT_TRUE(texts.selectLanguage(1031));
    const QString html =
        ParameterReportHtml(kDevice, calden::test::ShippedDeviceType(kDevice.type), texts);
    EXPECT_TRUE(html.contains(QStringLiteral("<th align=\"left\">Parameter</th>"
                                             "<th align=\"left\">Wert</th>")))
        << html.toStdString();

    QTextDocument document;
    document.setHtml(html);
    const QString shown = document.toPlainText();
    // The decimal separator changes but the digits stay as stored: "-0.500" becomes "-0,500",
    // trailing zeros included.
    for (const char* text : {"-0,500 mbar", "16 mbar", "2,5", "Messbereichsanfang"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(shown.contains(QStringLiteral("2.5")));

    // A range beyond what the type's first unit (bar) allows is valid in the set's own unit.
    ProjectDevice wide = kDevice;
    // Index 1 is RangeUpper, so this relies on the parameter order in kDevice.
    wide.parameters[1].value = "1500.5";
    document.setHtml(ParameterReportHtml(wide, calden::test::ShippedDeviceType(wide.type), texts));
    EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("1500,5 mbar")));
}

// Sets the printer up for a PDF file, as the print dialog would when the user picks one.
class PdfFileTarget : public PrintTarget {
public:
    PdfFileTarget(std::string path, bool accept) : path_(std::move(path)), accept_(accept) {}
    // The output file is set even when the answer is a refusal, so the cancel test shows that a
    // printer with a file name still writes nothing.
    bool choose(QPrinter& printer, QWidget*) override {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path_));
        return accept_;
    }

private:
    std::string path_;
    bool accept_;
};

// The bytes of the PDF string at `at`: a literal "(...)" with its escapes, or hex "<...>".
std::string pdfStringBytes(const std::string& pdf, std::size_t at) {
    // In the hex form, <FEFF0050> gives the four bytes FE FF 00 50.
    if (pdf[at] == '<') {
        const std::size_t end = pdf.find('>', at);
        return QByteArray::fromHex(QByteArray::fromStdString(pdf.substr(at + 1, end - at - 1)))
            .toStdString();
    }
    std::string bytes;
    // Counts open parentheses, since balanced ones may stand unescaped inside a literal: "(a(b)c)"
    // yields "a(b)c" and ends at the last one.
    int depth = 1;
    for (std::size_t i = at + 1; i < pdf.size(); ++i) {
        const char c = pdf[i];
        if (c == '\\' && i + 1 < pdf.size()) {
            const char next = pdf[++i];
            if (next >= '0' && next <= '7') { // up to three octal digits
                int code = next - '0';
                // Octal digits build up from the left: \376 goes 3, 31, 254, which is byte FE. At
                // the end of the text pdf[i + 1] reads the terminating null, which stops the loop.
                for (int more = 0; more < 2 && pdf[i + 1] >= '0' && pdf[i + 1] <= '7'; ++more)
                    code = code * 8 + (pdf[++i] - '0');
                bytes += static_cast<char>(code);
            } else {
                // The position in "nrtbf" picks the control character at the same position in the
                // second string, so both must keep the same order. Other characters, such as an
                // escaped parenthesis or backslash, stand for themselves.
                const std::size_t special = std::string_view("nrtbf").find(next);
                bytes += special == std::string_view::npos ? next : "\n\r\t\b\f"[special];
            }
            // Skips the depth count below, so escaped parentheses neither nest nor end the string.
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            break;
        bytes += c;
    }
    return bytes;
}

// The /Title of a PDF's information dictionary: UTF-16BE after a byte order mark, else single
// bytes.
QString pdfTitle(const std::string& pdf) {
    // Takes the first "/Title" in the file; 6 is the length of that key, and white space before
    // the value is skipped. With no key or no string after it, the result is an empty title.
    std::size_t at = pdf.find("/Title");
    if (at != std::string::npos)
        at = pdf.find_first_not_of(" \r\n\t", at + 6);
    if (at == std::string::npos || (pdf[at] != '(' && pdf[at] != '<'))
        return {};
    const std::string bytes = pdfStringBytes(pdf, at);
    if (!bytes.starts_with("\xfe\xff"))
        return QString::fromLatin1(bytes);
    QString title;
    // Starts behind the two bytes of the byte order mark and joins pairs, high byte first: 20 13
    // becomes U+2013, the dash in the title. The casts to unsigned char keep a byte such as FC,
    // the low half of "ü", from being sign-extended over the high byte.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        title += QChar(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                             static_cast<unsigned char>(bytes[i + 1])));
    return title;
}

class PrintParameterReportTest : public testing::Test {
protected:
    // Runs one print with the given answer from the target and leaves any failure text in the
    // error member for the test to check.
    PrintOutcome print(const std::string& path, bool accept) {
        PdfFileTarget target(path, accept);
        return PrintParameterReport(kDevice, calden::test::ShippedDeviceType(kDevice.type),
                                    DtmTexts(), target, nullptr, &error);
    }

    test::TemporaryDirectory directory;
    std::string error;
};

TEST_F(PrintParameterReportTest, WritesAPdfNamedAfterTheDevice) {
    const std::string path = directory.file("report.pdf");
    ASSERT_EQ(print(path, true), PrintOutcome::Printed) << error;
    const std::string pdf = calden::test::ReadFileContent(path);
    EXPECT_TRUE(pdf.starts_with("%PDF")) << pdf.substr(0, 16);
    EXPECT_GT(pdf.size(), 1000u);
    // The "ü" and the dash make this cover the decoding of the title as well as its wording.
    EXPECT_EQ(pdfTitle(pdf).toStdString(), "PT-101 Süd – Offline parameters");
    EXPECT_TRUE(error.empty());
}

TEST_F(PrintParameterReportTest, CancelledByTheUserWritesNothing) {
    const std::string path = directory.file("report.pdf");
    EXPECT_EQ(print(path, false), PrintOutcome::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(error.empty());
}

TEST_F(PrintParameterReportTest, FileThatCannotBeWrittenFailsWithTheReason) {
    // The test never creates the folder "missing", so the file cannot be opened although the user
    // accepted.
    const std::string path = directory.file("missing/report.pdf");
    EXPECT_EQ(print(path, true), PrintOutcome::Failed);
    EXPECT_EQ(error, "The file " + path + " cannot be written.");
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace calden::pluginframe
