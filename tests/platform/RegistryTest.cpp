/*
 * Exercises the settings store from both sides: through its keys and through the text of the hive
 * files. Some tests write through a key and then look through the same key, through a second store
 * or at the raw bytes, so that what a store remembers is checked against what the file holds.
 * Others put text into the user hive first and check what the store makes of it, damaged text
 * included. The rest cover a forked second writer and the choice of file locations from the
 * environment. The fixture gives each test its own settings and store.
 */
#include "platform/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

#include <QString>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TemporaryDirectory.h"

namespace calden {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";

// A file that cannot be opened gives an empty string, so a missing hive and an empty one look the
// same to the callers.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The length comes from the view, so zeros inside are kept. A bare literal is measured up to its
// first zero: bytesOf("abc") has three bytes and no terminator, and callers who want the
// terminator pass a view with an explicit length.
std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// Writes the low byte of each unit first: ä (U+00E4) becomes e4 00. No byte order mark is added;
// the caller puts it in front.
std::string utf16le(const std::string& utf8) {
    const std::u16string units =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
    std::string bytes;
    for (char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xff));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Sets or clears an environment variable for the lifetime of the object.
class ScopedVariable {
public:
    // The old value is copied before the variable is changed, because setenv and unsetenv may
    // invalidate the pointer that getenv returned. A null value removes the variable, while ""
    // sets it to an empty text.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            saved_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (saved_)
            setenv(name_.c_str(), saved_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    // Empty when the variable did not exist before, which differs from a variable that existed
    // with an empty value; the destructor then unsets it instead of setting it to "".
    std::optional<std::string> saved_;
};

class RegistryTest : public ::testing::Test {
protected:
    // Opens (or creates) a key of the user hive, failing the test when that does not work.
    RegistryKey open(SettingsStore& from, std::string_view path,
                     KeyAccess access = KeyAccess::Read) {
        // A fatal ASSERT needs a function returning void, so a failure is recorded with EXPECT and
        // the calling test goes on with the key as it is.
        RegistryKey key;
        EXPECT_EQ(from.openKey(HKEY_CURRENT_USER, path, access, &key), RegStatus::Ok) << path;
        return key;
    }
    // Creates missing parents too, and opens a key that exists already with its content untouched.
    // The returned key accepts writes.
    RegistryKey create(std::string_view path) {
        RegistryKey key;
        EXPECT_EQ(store.createKey(HKEY_CURRENT_USER, path, &key), RegStatus::Ok) << path;
        return key;
    }
    // Replaces the file that settings.userHive() names without going through the store, just as
    // another program or a text editor would.
    void writeUserHive(const std::string& content) {
        settings.root().write("config/calden/user.reg", content);
    }

    // Must stay declared before the store: members are built in order of declaration, and
    // fromEnvironment() has to see the environment that this object prepares.
    test::IsolatedSettings settings;
    SettingsStore store{HiveLocations::fromEnvironment()};
};

// --- Values and buffers ---

TEST_F(RegistryTest, ReadStringCountsTheTerminatorAgainstTheBuffer) {
    struct Case {
        std::size_t length;
        std::size_t bufferBytes;
        bool fits;
    };
    // A string needs its length plus one byte: 259 characters fill 260 bytes exactly, 260
    // characters would need 261. Even the empty string needs one byte, so a buffer of 0 bytes
    // holds nothing.
    const Case cases[] = {{259, 260, true}, {260, 260, false}, {0, 1, true}, {0, 0, false}};
    RegistryKey key = create("Software\\Tolvik");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes in " + std::to_string(c.bufferBytes));
        const std::string text(c.length, 'x');
        ASSERT_EQ(key.setString("Path", text), RegStatus::Ok);
        EXPECT_EQ(key.readString("Path", c.bufferBytes),
                  c.fits ? std::optional(text) : std::nullopt);
    }
}

TEST_F(RegistryTest, QueryValueReportsTheNeededSizeWhenTheBufferIsTooSmall) {
    RegistryKey key = create("Software\\Tolvik");
    ASSERT_EQ(key.setString("Name", "Wert ä"), RegStatus::Ok);
    // Five bytes for "Wert " with its space, two for ä and one for the terminator make 8. The
    // explicit length takes in the zero that ends the literal.
    const std::string expected("Wert \xc3\xa4", 8); // UTF-8 with its terminator

    ValueType type = ValueType::None;
    std::size_t size = 0;
    // Without a buffer the call is a question for the size: the answer is MoreData, not Ok, with
    // both size and type filled in.
    EXPECT_EQ(key.queryValue("Name", &type, nullptr, &size), RegStatus::MoreData);
    EXPECT_EQ(size, expected.size());
    EXPECT_EQ(type, ValueType::String);

    std::byte buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), std::byte{0x55});
    // Offers 7 bytes for a value of 8. The size comes back as 8, and the 0x55 pattern shows that
    // no part of the value was copied.
    size = expected.size() - 1;
    EXPECT_EQ(key.queryValue("Name", nullptr, buffer, &size), RegStatus::MoreData);
    EXPECT_EQ(size, expected.size());
    EXPECT_EQ(buffer[0], std::byte{0x55}) << "a short buffer is left alone";

    // The size is both input and output. It must be set again before the next call, since it now
    // holds the needed 8 bytes and not the 16 of the buffer.
    size = sizeof buffer;
    EXPECT_EQ(key.queryValue("Name", nullptr, buffer, &size), RegStatus::Ok);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), size), expected);

    // The number is laid out as 78 56 34 12, lowest byte first, independent of how it was passed
    // in.
    ASSERT_EQ(key.setDWord("Count", 0x12345678), RegStatus::Ok);
    size = sizeof buffer;
    EXPECT_EQ(key.queryValue("Count", &type, buffer, &size), RegStatus::Ok);
    EXPECT_EQ(type, ValueType::DWord);
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(buffer[0], std::byte{0x78}) << "little endian";
    EXPECT_EQ(buffer[3], std::byte{0x12});

    EXPECT_EQ(key.queryValue("Missing", &type, nullptr, nullptr), RegStatus::NotFound);
}

TEST_F(RegistryTest, ReadersTakeOnlyTheirTypes) {
    RegistryKey key = create("Software\\Tolvik");
    ASSERT_EQ(key.setString("Plain", "text"), RegStatus::Ok);
    ASSERT_EQ(key.setExpandString("Expandable", "%HOME%\\data"), RegStatus::Ok);
    ASSERT_EQ(key.setDWord("Number", 7), RegStatus::Ok);
    ASSERT_EQ(key.setBinary("Blob", {'a', 'b', 0}), RegStatus::Ok);
    // setValue takes the bytes as they are: a string without terminator and a number of three
    // bytes are both stored with Ok. Refusing them is left to the typed readers below.
    ASSERT_EQ(key.setValue("Unterminated", ValueType::String, bytesOf("abc")), RegStatus::Ok);
    ASSERT_EQ(key.setValue("ShortNumber", ValueType::DWord, {1, 2, 3}), RegStatus::Ok);

    using Types = RegistryKey::StringTypes;
    EXPECT_EQ(key.readString("Plain", 260), "text");
    // Without the third argument an expandable string is refused as a wrong type, so a caller has
    // to ask for it and then deal with the unexpanded %HOME% itself.
    EXPECT_EQ(key.readString("Expandable", 260), std::nullopt);
    EXPECT_EQ(key.readString("Expandable", 260, Types::PlainOrExpandable), "%HOME%\\data")
        << "read unexpanded";
    EXPECT_EQ(key.readString("Number", 260, Types::PlainOrExpandable), std::nullopt);
    EXPECT_EQ(key.readString("Blob", 260, Types::PlainOrExpandable), std::nullopt);
    EXPECT_EQ(key.readString("Unterminated", 260), std::nullopt);

    EXPECT_EQ(key.readDWord("Number"), 7u);
    EXPECT_EQ(key.readDWord("Plain"), std::nullopt);
    EXPECT_EQ(key.readDWord("ShortNumber"), std::nullopt);
}

TEST_F(RegistryTest, KeyOpenedForReadingRefusesEveryWrite) {
    // Done before the snapshot, so that the attempts below meet a real value and a real sub-key
    // and are refused for the access, not because their target is absent.
    create("Software\\Tolvik\\Sub").setString("Name", "kept");
    const std::string before = fileBytes(settings.userHive());

    RegistryKey key = open(store, "Software\\Tolvik");
    RegistryKey sub;
    EXPECT_EQ(key.setString("Name", "x"), RegStatus::AccessDenied);
    EXPECT_EQ(key.deleteValue("Name"), RegStatus::AccessDenied);
    EXPECT_EQ(key.createSubKey("New", &sub), RegStatus::AccessDenied);
    EXPECT_EQ(key.deleteSubKeyTree("Sub"), RegStatus::AccessDenied);
    EXPECT_FALSE(sub.isOpen());
    // Comparing the file as well catches a write that was carried out and then reported as
    // refused.
    EXPECT_EQ(fileBytes(settings.userHive()), before);
}

TEST_F(RegistryTest, NamesCompareWithoutAsciiCaseAndKeepTheirStoredCase) {
    RegistryKey key = create("Software\\Tolvik");
    ASSERT_EQ(key.setString("Name", "first"), RegStatus::Ok);
    // Replaces the value of "Name" instead of adding a second one, and the stored spelling stays
    // "Name", as the list of names below shows.
    ASSERT_EQ(key.setString("NAME", "second"), RegStatus::Ok);
    // These bytes are Ä and ä in UTF-8. They differ only in case, but not in ASCII case, so they
    // make two separate values.
    ASSERT_EQ(key.setString("\xc3\x84", "upper umlaut"), RegStatus::Ok);
    ASSERT_EQ(key.setString("\xc3\xa4", "lower umlaut"), RegStatus::Ok);

    RegistryKey again = open(store, "SOFTWARE\\tolvik");
    EXPECT_EQ(again.readString("name", 260), "second");
    EXPECT_THAT(again.valueNames(), ElementsAre("Name", "\xc3\x84", "\xc3\xa4"))
        << "only ASCII letters fold";
    EXPECT_THAT(open(store, "software").subKeyNames(), ElementsAre("Tolvik"));
    // Finds the existing key despite the other spelling; the line after it shows that no second
    // Software appeared. The key pointer may be null when the caller needs just the status.
    EXPECT_EQ(store.createKey(HKEY_CURRENT_USER, "SOFTWARE\\TOLVIK", nullptr), RegStatus::Ok);
    EXPECT_THAT(open(store, "").subKeyNames(), ElementsAre("Software"));
}

TEST_F(RegistryTest, NamesTheFileCannotHoldAreRefused) {
    RegistryKey key = create("Software");
    EXPECT_EQ(store.createKey(HKEY_CURRENT_USER, "Software\\Line\nBreak", nullptr),
              RegStatus::InvalidArgument);
    // Two backslashes in a row enclose an empty key name, which is refused and not skipped.
    EXPECT_EQ(store.createKey(HKEY_CURRENT_USER, "Software\\\\Empty", nullptr),
              RegStatus::InvalidArgument);
    EXPECT_EQ(key.setString("Line\nBreak", "x"), RegStatus::InvalidArgument);
    // The empty path names the root of the hive. It can be opened and can hold values, but it
    // cannot be deleted.
    EXPECT_EQ(store.deleteKeyTree(HKEY_CURRENT_USER, ""), RegStatus::InvalidArgument);
    // A refused path must not leave part of itself behind, nor a refused value its name.
    EXPECT_THAT(key.subKeyNames(), ::testing::IsEmpty());
    EXPECT_THAT(key.valueNames(), ::testing::IsEmpty());

    // A key that was not opened answers with InvalidArgument, or with nullopt from the readers, so
    // callers may use it without asking isOpen() first.
    RegistryKey closed;
    std::size_t size = 0;
    EXPECT_EQ(closed.queryValue("x", nullptr, nullptr, &size), RegStatus::InvalidArgument);
    EXPECT_EQ(closed.setString("x", "y"), RegStatus::InvalidArgument);
    EXPECT_EQ(closed.readString("x", 260), std::nullopt);
}

// --- The hive file ---

TEST_F(RegistryTest, WritesVersion5TextWithWrappedHex) {
    RegistryKey key = create("Software\\Tolvik\\Varnel Sendaro");
    std::vector<std::uint8_t> blob(30);
    for (std::size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(key.setString("", "default"), RegStatus::Ok);
    ASSERT_EQ(key.setString("Path", "C:\\Temp\\\"x\""), RegStatus::Ok);
    ASSERT_EQ(key.setExpandString("Home", "%HOME%"), RegStatus::Ok);
    ASSERT_EQ(key.setDWord("Count", 0x1a), RegStatus::Ok);
    ASSERT_EQ(key.setBinary("Blob", blob), RegStatus::Ok);
    ASSERT_EQ(key.setValue("Qword", ValueType{11}, {1, 2, 3, 4, 5, 6, 7, 8}), RegStatus::Ok);

    // Parents get sections of their own even without values, and a blank line ends a section. The
    // expandable string is passed in as UTF-8 but stands in the file as UTF-16LE with its
    // terminator, 14 bytes for %HOME%. The blob breaks after 22 bytes: 11 characters of name and
    // type, 66 of bytes with commas and the backslash make 78, and one more byte would make 81.
    // Type 11 is written in hexadecimal as hex(b).
    EXPECT_EQ(fileBytes(settings.userHive()),
              kHeader + "[HKEY_CURRENT_USER\\Software]\n\n"
                        "[HKEY_CURRENT_USER\\Software\\Tolvik]\n\n"
                        "[HKEY_CURRENT_USER\\Software\\Tolvik\\Varnel Sendaro]\n"
                        "@=\"default\"\n"
                        "\"Path\"=\"C:\\\\Temp\\\\\\\"x\\\"\"\n"
                        "\"Home\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\n"
                        "\"Count\"=dword:0000001a\n"
                        "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,"
                        "13,14,15,\\\n"
                        "  16,17,18,19,1a,1b,1c,1d\n"
                        "\"Qword\"=hex(b):01,02,03,04,05,06,07,08\n\n");
}

// Every value written comes back byte for byte through a store that reads the file afresh.
TEST_F(RegistryTest, EveryValueRoundTripsThroughTheFile) {
    struct Value {
        std::string name;
        ValueType type;
        std::vector<std::uint8_t> bytes;
    };
    // With 300 bytes the value spans many continuation lines. The multiplication wraps at 256, so
    // the byte at index 37 is 3 (259 - 256).
    std::vector<std::uint8_t> longBlob(300);
    for (std::size_t i = 0; i < longBlob.size(); ++i)
        longBlob[i] = static_cast<std::uint8_t>(i * 7);
    // Several rows do not fit the plain notation of their type: strings without a terminator, with
    // a zero inside or with bytes that are no UTF-8, and a number of two bytes. The file has to
    // hold them in another form, from which both the type and the exact bytes come back.
    const std::vector<Value> values = {
        {"", ValueType::String, bytesOf(std::string_view("default\0", 8))},
        {"quote \" and \\ in a name", ValueType::String, bytesOf(std::string_view("\\\"\0", 3))},
        {"newline", ValueType::String, bytesOf(std::string_view("one\r\ntwo\n\0", 10))},
        {"tab", ValueType::String, bytesOf(std::string_view("a\tb\0", 4))},
        {"zero inside", ValueType::String, bytesOf(std::string_view("a\0b\0", 4))},
        {"unterminated", ValueType::String, bytesOf("abc")},
        {"empty", ValueType::String, bytesOf(std::string_view("\0", 1))},
        {"not UTF-8", ValueType::String, bytesOf(std::string_view("\xff\xc3(\xed\xa0\x80\0", 7))},
        {"beyond BMP", ValueType::String, bytesOf(std::string_view("\xf0\x9f\x94\xa7\0", 5))},
        {"expandable", ValueType::ExpandString, bytesOf(std::string_view("%A%\nb\xff\0", 7))},
        {"number", ValueType::DWord, {0xff, 0, 0, 0x80}},
        {"odd number", ValueType::DWord, {1, 2}},
        {"blob", ValueType::Binary, longBlob},
        {"empty blob", ValueType::Binary, {}},
        {"none", ValueType::None, {1}},
        {"multi", ValueType{7}, {'a', 0, 0, 0, 0, 0}},
    };
    RegistryKey key = create("Software\\Tolvik");
    for (const auto& value : values)
        ASSERT_EQ(key.setValue(value.name, value.type, value.bytes), RegStatus::Ok) << value.name;
    // Values can lie directly in the root of the hive, which the empty path opens.
    ASSERT_EQ(create("").setDWord("at the root", 1), RegStatus::Ok);

    // This store has seen none of the writes, so whatever it returns was parsed from the file.
    SettingsStore fresh(HiveLocations::fromEnvironment());
    const RegistryKey reread = open(fresh, "Software\\Tolvik");
    std::vector<std::string> names;
    for (const auto& value : values) {
        SCOPED_TRACE(value.name);
        names.push_back(value.name);
        ValueType type = ValueType::None;
        // Larger than the longest value, the blob of 300 bytes, so that MoreData cannot occur
        // here.
        std::vector<std::byte> buffer(400);
        std::size_t size = buffer.size();
        ASSERT_EQ(reread.queryValue(value.name, &type, buffer.data(), &size), RegStatus::Ok);
        EXPECT_EQ(type, value.type);
        EXPECT_EQ(std::vector<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buffer.data()),
                                            reinterpret_cast<std::uint8_t*>(buffer.data()) + size),
                  value.bytes);
    }
    // The order counts too: names come back in the order in which they were first written.
    EXPECT_EQ(reread.valueNames(), names);
    EXPECT_EQ(open(fresh, "").readDWord("at the root"), 1u);

    // Checks the wrapping over all the rows above: no line may exceed 80 characters, its
    // continuation backslash included.
    std::istringstream lines(fileBytes(settings.userHive()));
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
}

TEST_F(RegistryTest, ReadsAVersion5File) {
    // Mixes forms that the writer does not produce: both kinds of line end, a comment, the short
    // hive name HKCU, spaces around names and equals signs, upper-case hex digits and continuation
    // lines indented by a tab. A hive may be edited by hand, so the reader must be more tolerant
    // than the writer is strict.
    writeUserHive("Windows Registry Editor Version 5.00\r\n"
                  "\r\n"
                  "; written by hand\r\n"
                  "[HKEY_CURRENT_USER\\Software\\Tolvik\\Zeta]\r\n"
                  "\r\n"
                  "[HKCU\\Software\\Tolvik\\Alpha]\r\n"
                  "@=\"default\"\n"
                  "  \"C:\\\\Path \\\"quoted\\\"\" = \"lone \\ backslash\"  \r\n"
                  "\"Count\"=dword:0000001A\r\n"
                  "\"Home\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,5c,00,e4,00,00,00\r\n"
                  "\"Blob\"=hex:01,02,\\\r\n"
                  "  03,04,\\\r\n"
                  "\t05\r\n"
                  "\"Multi\"=hex(7):61,00,00,00,00,00\r\n");

    RegistryKey tolvik = open(store, "Software\\Tolvik");
    EXPECT_THAT(tolvik.subKeyNames(), ElementsAre("Zeta", "Alpha")) << "in file order";
    RegistryKey alpha = open(store, "Software\\Tolvik\\Alpha");
    EXPECT_THAT(alpha.valueNames(),
                ElementsAre("", "C:\\Path \"quoted\"", "Count", "Home", "Blob", "Multi"));
    EXPECT_EQ(alpha.readString("", 260), "default");
    // A backslash before anything but a quote or another backslash stands for itself. The store
    // would write this one doubled.
    EXPECT_EQ(alpha.readString("C:\\Path \"quoted\"", 260), "lone \\ backslash");
    EXPECT_EQ(alpha.readDWord("Count"), 0x1au);
    // The units 5c,00 and e4,00 are a backslash and ä. The latter becomes the two UTF-8 bytes c3
    // a4, so the size of an expandable value can change on reading.
    EXPECT_EQ(alpha.readString("Home", 260, RegistryKey::StringTypes::PlainOrExpandable),
              "%HOME%\\\xc3\xa4");

    std::byte buffer[16];
    std::size_t size = sizeof buffer;
    ValueType type = ValueType::None;
    ASSERT_EQ(alpha.queryValue("Blob", &type, buffer, &size), RegStatus::Ok);
    EXPECT_EQ(type, ValueType::Binary);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(buffer[4], std::byte{5});
    // Type 7 is not converted from UTF-16 as type 2 is: six bytes in the file are six bytes in the
    // value.
    size = sizeof buffer;
    ASSERT_EQ(alpha.queryValue("Multi", &type, buffer, &size), RegStatus::Ok);
    EXPECT_EQ(type, ValueType{7});
    EXPECT_EQ(size, 6u) << "kept as raw bytes";
}

TEST_F(RegistryTest, ReadsEveryEncodingAndBothHeaders) {
    const std::string body = "[HKEY_CURRENT_USER\\Software\\Tolvik]\n"
                             "\"Name\"=\"Wert \xc3\xa4\"\n"
                             "\"Home\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\n";
    std::string crlf = kHeader + body;
    // After the insertion the line feed stands at at + 1, so the search resumes at at + 2. From at
    // + 1 it would find the same line feed again and the loop would not end.
    for (auto at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.insert(at, "\r");
    // The header decides how hex(2) is read: two bytes per character under version 5, one under
    // REGEDIT4, where 25,48,4f is already "%HO". The other files differ in encoding and line ends
    // and must give the same two values.
    const std::pair<const char*, std::string> files[] = {
        {"UTF-8", kHeader + body},
        {"UTF-8 with byte order mark and CRLF", "\xef\xbb\xbf" + crlf},
        {"UTF-16LE with byte order mark", "\xff\xfe" + utf16le(crlf)},
        {"REGEDIT4 with narrow hex(2)", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tolvik]\n"
                                        "\"Name\"=\"Wert \xc3\xa4\"\n"
                                        "\"Home\"=hex(2):25,48,4f,4d,45,25,00\n"},
    };
    for (const auto& [what, content] : files) {
        SCOPED_TRACE(what);
        writeUserHive(content);
        SettingsStore fresh(HiveLocations::fromEnvironment());
        const RegistryKey key = open(fresh, "Software\\Tolvik");
        EXPECT_EQ(key.readString("Name", 260), "Wert \xc3\xa4");
        EXPECT_EQ(key.readString("Home", 260, RegistryKey::StringTypes::PlainOrExpandable),
                  "%HOME%");
    }
}

TEST_F(RegistryTest, DeletionLinesRemoveKeysWithSubKeysAndValues) {
    // Lines take effect from top to bottom, as if typed one after the other. Deleting a key that
    // does not exist is no error, for otherwise the file would count as damaged and A would not be
    // found. "X"=- removes "x" in spite of its case, and @=- removes the default value.
    writeUserHive(kHeader + "[HKEY_CURRENT_USER\\A\\Gone]\n\"x\"=\"1\"\n"
                            "[HKEY_CURRENT_USER\\A\\Gone\\Deeper]\n"
                            "[HKEY_CURRENT_USER\\A\\Kept]\n\"x\"=\"1\"\n\"y\"=\"2\"\n@=\"d\"\n"
                            "[-HKEY_CURRENT_USER\\A\\Gone]\n"
                            "[-HKEY_CURRENT_USER\\A\\NeverThere]\n"
                            "[HKEY_CURRENT_USER\\A\\Kept]\n\"X\"=-\n@=-\n");
    EXPECT_THAT(open(store, "A").subKeyNames(), ElementsAre("Kept"));
    EXPECT_THAT(open(store, "A\\Kept").valueNames(), ElementsAre("y"));
    RegistryKey gone;
    EXPECT_EQ(store.openKey(HKEY_CURRENT_USER, "A\\Gone\\Deeper", KeyAccess::Read, &gone),
              RegStatus::NotFound);
}

// A name given again in any case keeps its first spelling and place and takes the last value;
// one removed and given again goes to the end. Large keys read in one pass (see the settings
// benchmark).
TEST_F(RegistryTest, NamesGivenAgainKeepTheirFirstPlaceUnlessRemovedBetween) {
    // In A the values start as One, Two, 3. "ONE" changes the first in place, "two"=- removes the
    // second, and "Two" is appended, which gives One, 3, Two. Sub is deleted under another
    // spelling and created again as "sub", so its new spelling counts.
    std::string text = kHeader +
                       "[HKEY_CURRENT_USER\\A]\n\"One\"=\"1\"\n\"Two\"=\"2\"\n\"3\"=\"3\"\n"
                       "[HKEY_CURRENT_USER\\a\\Sub]\n[HKEY_CURRENT_USER\\b]\n"
                       "[HKEY_CURRENT_USER\\A]\n\"ONE\"=\"first again\"\n\"two\"=-\n"
                       "\"Two\"=\"back\"\n[-HKEY_CURRENT_USER\\A\\SUB]\n"
                       "[HKEY_CURRENT_USER\\A\\sub]\n[HKEY_CURRENT_USER\\Many]\n";
    constexpr int kCount = 5000;
    for (int i = 0; i < kCount; ++i)
        text += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
    for (int i = 0; i < kCount; ++i)
        text += "[HKEY_CURRENT_USER\\Many\\k" + std::to_string(i) + "]\n";
    // Names a value from the far end of a large key once more, in another case. It was 9 (4999 %
    // 10) and becomes 7; the count of 5000 below shows that no duplicate was added.
    text += "[HKEY_CURRENT_USER\\Many]\n\"V4999\"=dword:7\n";
    writeUserHive(text);

    RegistryKey root;
    ASSERT_EQ(store.openKey(HKEY_CURRENT_USER, "", KeyAccess::Read, &root), RegStatus::Ok);
    EXPECT_THAT(root.subKeyNames(), ElementsAre("A", "b", "Many"));
    const RegistryKey a = open(store, "A");
    EXPECT_THAT(a.valueNames(), ElementsAre("One", "3", "Two"));
    EXPECT_EQ(a.readString("one", 260), "first again");
    EXPECT_EQ(a.readString("TWO", 260), "back");
    EXPECT_THAT(a.subKeyNames(), ElementsAre("sub"));
    const RegistryKey many = open(store, "many");
    EXPECT_EQ(many.valueNames().size(), std::size_t{kCount});
    EXPECT_EQ(many.valueNames().back(), "v4999");
    EXPECT_EQ(many.readDWord("v4999"), 7u);
    EXPECT_EQ(many.subKeyNames().size(), std::size_t{kCount});
}

// --- Key trees ---

TEST_F(RegistryTest, DeleteKeyTreeRemovesTheKeyWithEverythingBelow) {
    create("A\\B\\C").setString("v", "1");
    create("A\\D");
    RegistryKey a = create("A");
    // This key stays open while its tree is deleted through another one, for the checks on stale
    // keys further down.
    RegistryKey b = open(store, "A\\B", KeyAccess::Write);

    std::string name;
    EXPECT_EQ(a.enumSubKey(0, &name), RegStatus::Ok);
    EXPECT_EQ(name, "B");
    EXPECT_EQ(a.enumSubKey(1, &name), RegStatus::Ok);
    EXPECT_EQ(name, "D");
    // Indexes run from 0, and the first one past the end gives NoMoreItems. A has two sub-keys and
    // no values, so index 2 ends the one list and index 0 the other.
    EXPECT_EQ(a.enumSubKey(2, &name), RegStatus::NoMoreItems);
    EXPECT_EQ(a.enumValue(0, &name), RegStatus::NoMoreItems);

    EXPECT_EQ(a.deleteSubKeyTree("b"), RegStatus::Ok);
    EXPECT_THAT(a.subKeyNames(), ElementsAre("D"));
    RegistryKey c;
    EXPECT_EQ(store.openKey(HKEY_CURRENT_USER, "A\\B\\C", KeyAccess::Read, &c),
              RegStatus::NotFound);
    EXPECT_EQ(store.deleteKeyTree(HKEY_CURRENT_USER, "A\\B"), RegStatus::NotFound);
    // A key object does not keep its key alive. Writing through it after the deletion gives
    // NotFound, and the file compared below shows that B was not brought back by either attempt.
    EXPECT_EQ(b.setString("v", "2"), RegStatus::NotFound) << "a deleted key is not revived";
    EXPECT_EQ(b.createSubKey("C", nullptr), RegStatus::NotFound);
    EXPECT_EQ(fileBytes(settings.userHive()),
              kHeader + "[HKEY_CURRENT_USER\\A]\n\n[HKEY_CURRENT_USER\\A\\D]\n\n");
}

// --- Damaged files ---

struct DamagedCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    std::string content;
    // The line of the file, counted from 1, that the report has to name.
    int line;
};

class DamagedHiveTest : public RegistryTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedHiveTest, ReadsEmptyIsNeverWrittenAndIsReportedOnce) {
    writeUserHive(GetParam().content);
    const std::string before = fileBytes(settings.userHive());

    ::testing::internal::CaptureStderr();
    RegistryKey key;
    // The hive reads as empty even though A may stand intact above the bad line: no part of a
    // damaged file is used. Opening a key for writing therefore gives NotFound, like any absent
    // key.
    EXPECT_EQ(store.openKey(HKEY_CURRENT_USER, "A", KeyAccess::Write, &key), RegStatus::NotFound);
    // Changes get a status of their own. Carrying them out on the empty hive would replace the
    // file and lose the content that is still there.
    EXPECT_EQ(store.createKey(HKEY_CURRENT_USER, "A\\New", &key), RegStatus::Damaged);
    EXPECT_EQ(store.deleteKeyTree(HKEY_CURRENT_USER, "A"), RegStatus::Damaged);
    EXPECT_EQ(store.openKey(HKEY_CURRENT_USER, "A", KeyAccess::Read, &key), RegStatus::NotFound);
    const std::string report = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(fileBytes(settings.userHive()), before);
    // Four calls met the same damage, but the path of the file may appear once in what they
    // printed.
    EXPECT_EQ(occurrences(report, settings.userHive()), 1u) << report;
    EXPECT_THAT(report, HasSubstr("line " + std::to_string(GetParam().line))) << report;
}

const std::string kKeyA = kHeader + "[HKEY_CURRENT_USER\\A]\n\"good\"=\"value\"\n";

INSTANTIATE_TEST_SUITE_P(
    Registry, DamagedHiveTest,
    ::testing::Values(DamagedCase{"NoHeader", "[HKEY_CURRENT_USER\\A]\n", 1},
                      DamagedCase{"UnknownType", kKeyA + "\"x\"=qword:1\n", 5},
                      DamagedCase{"OpenQuote", kKeyA + "\"x\"=\"abc\n", 5},
                      DamagedCase{"EscapedClosingQuote", kKeyA + "\"x\"=\"C:\\\"\n", 5},
                      DamagedCase{"NoEquals", kKeyA + "\"x\"\n", 5},
                      DamagedCase{"LongDword", kKeyA + "\"x\"=dword:123456789\n", 5},
                      DamagedCase{"BadHex", kKeyA + "\"x\"=hex:01,0g\n", 5},
                      DamagedCase{"EmptyHexByte", kKeyA + "\"x\"=hex:01,,02\n", 5},
                      DamagedCase{"ContinuationAtEnd", kKeyA + "\"x\"=hex:01,\\\n", 5},
                      DamagedCase{"OddUtf16", kKeyA + "\"x\"=hex(2):41,00,42\n", 5},
                      DamagedCase{"LoneSurrogate", kKeyA + "\"x\"=hex(1):00,d8,41,00\n", 5},
                      DamagedCase{"OtherHive", kKeyA + "[HKEY_LOCAL_MACHINE\\A]\n", 5},
                      DamagedCase{"UnknownHive", kKeyA + "[HKEY_NOWHERE\\A]\n", 5},
                      DamagedCase{"EmptyKeyName", kKeyA + "[HKEY_CURRENT_USER\\A\\\\B]\n", 5},
                      DamagedCase{"NoClosingBracket", kKeyA + "[HKEY_CURRENT_USER\\A\n", 5},
                      DamagedCase{"ValueAfterKeyDeletion",
                                  kKeyA + "[-HKEY_CURRENT_USER\\A]\n\"x\"=\"y\"\n", 6},
                      DamagedCase{"ValueBeforeAnyKey", kHeader + "\"x\"=\"y\"\n", 3},
                      DamagedCase{"Utf16BigEndian", "\xfe\xff", 1}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(RegistryTest, KeyOpenedBeforeTheFileWasDamagedCannotWriteIt) {
    RegistryKey key = create("A");
    writeUserHive("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\n");
    const std::string before = fileBytes(settings.userHive());

    ::testing::internal::CaptureStderr();
    // The key must look at the file again before it writes. Relying on what it read earlier, it
    // would overwrite the changed file.
    EXPECT_EQ(key.setString("x", "y"), RegStatus::Damaged);
    EXPECT_EQ(key.deleteValue("x"), RegStatus::Damaged);
    // Reading reports the value as absent, not the hive as damaged, just as in a store that met
    // the damage first.
    EXPECT_EQ(key.queryValue("x", nullptr, nullptr, nullptr), RegStatus::NotFound);
    const std::string report = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(fileBytes(settings.userHive()), before);
    EXPECT_EQ(occurrences(report, settings.userHive()), 1u) << report;
}

// --- Several writers ---

TEST_F(RegistryTest, ReadsSeeChangesMadeElsewhere) {
    RegistryKey key = create("A");
    ASSERT_EQ(key.setString("v", "1"), RegStatus::Ok);
    EXPECT_EQ(key.readString("v", 260), "1");

    // Two stores in one process share nothing but the file, so the first must notice the change
    // there and not answer from what it has read before.
    SettingsStore other(HiveLocations::fromEnvironment());
    ASSERT_EQ(open(other, "A", KeyAccess::Write).setString("v", "2"), RegStatus::Ok);
    EXPECT_EQ(key.readString("v", 260), "2");

    writeUserHive(kHeader + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"3\"\n");
    EXPECT_EQ(key.readString("v", 260), "3");
    // Same size, same inode, most likely the same timestamp: only the content tells.
    writeUserHive(kHeader + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"4\"\n");
    EXPECT_EQ(key.readString("v", 260), "4");
}

// Writes `count` values named prefix0, prefix1, ... through a store of its own; the failures.
int writeValues(const std::string& prefix, int count) {
    SettingsStore store(HiveLocations::fromEnvironment());
    RegistryKey key;
    // The key must exist already, since openKey does not create it. When it cannot be opened, all
    // the values count as failed.
    if (store.openKey(HKEY_CURRENT_USER, "Shared", KeyAccess::Write, &key) != RegStatus::Ok)
        return count;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        if (key.setDWord(prefix + std::to_string(i), static_cast<std::uint32_t>(i)) !=
            RegStatus::Ok)
            ++failures;
    }
    return failures;
}

TEST_F(RegistryTest, TwoProcessesWritingOneHiveKeepEveryValue) {
    constexpr int kCount = 50;
    // Created before the fork, so that both processes find the key when they open it.
    create("Shared");
    // One pipe for each direction: the child reports over the first that it is running and waits
    // on the second for the parent's signal.
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    char byte = 0;
    if (child == 0) {
        // Both processes start writing together, so that their writes interleave.
        if (write(ready[1], "r", 1) != 1 || read(go[0], &byte, 1) != 1)
            _exit(2);
        // _exit ends the child without running destructors or the rest of the tests, of which it
        // holds a copy after the fork. Status 1 means failed writes, 2 a failed exchange over the
        // pipes.
        _exit(writeValues("child", kCount) == 0 ? 0 : 1);
    }
    // Blocks until the child has sent its byte, so that the parent does not finish its writes
    // before the child has started.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    EXPECT_EQ(writeValues("parent", kCount), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit, hence the order of the two checks; a
    // child killed by a signal fails the first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        close(fd);

    // Reads what both have left, 100 values in all. If a writer saved the file from an older state
    // of its own, values of the other process would be missing here although each write had
    // returned Ok.
    SettingsStore fresh(HiveLocations::fromEnvironment());
    const RegistryKey key = open(fresh, "Shared");
    for (const char* prefix : {"parent", "child"}) {
        for (int i = 0; i < kCount; ++i)
            EXPECT_EQ(key.readDWord(prefix + std::to_string(i)), static_cast<std::uint32_t>(i))
                << prefix << i;
    }
}

// --- Locations ---

TEST_F(RegistryTest, LocationsFollowTheXdgVariables) {
    const HiveLocations locations = HiveLocations::fromEnvironment();
    EXPECT_THAT(locations.machineCandidates, ElementsAre(settings.machineHive()));
    EXPECT_EQ(locations.userFile, settings.userHive());
    EXPECT_EQ(locations.classesFile, settings.classesHive());
}

TEST_F(RegistryTest, LocationsFallBackToTheHomeDirectory) {
    const ScopedVariable home("HOME", "/home/tester");
    // The three variables are absent in different ways: one is not set, one is empty and one holds
    // nothing but a separator. In all three cases the default location must be taken.
    const ScopedVariable configHome("XDG_CONFIG_HOME", nullptr);
    const ScopedVariable dataHome("XDG_DATA_HOME", "");
    const ScopedVariable configDirs("XDG_CONFIG_DIRS", ":");
    const HiveLocations locations = HiveLocations::fromEnvironment();
    EXPECT_THAT(locations.machineCandidates, ElementsAre("/etc/xdg/calden/machine.reg"));
    EXPECT_EQ(locations.userFile, "/home/tester/.config/calden/user.reg");
    EXPECT_EQ(locations.classesFile, "/home/tester/.local/share/calden/classes.reg");
}

TEST_F(RegistryTest, MachineHiveIsTheFirstExistingFileAlongTheConfigDirectories) {
    const std::string first = settings.root().file("first");
    const std::string second = settings.root().file("second");
    // Empty entries between the colons are skipped, so this list yields two candidates, not four.
    // The temporary string lasts until the constructor returns, and setenv has copied it by then.
    const ScopedVariable configDirs("XDG_CONFIG_DIRS", (":" + first + "::" + second).c_str());
    const HiveLocations locations = HiveLocations::fromEnvironment();
    const std::string firstHive = first + "/calden/machine.reg";
    const std::string secondHive = second + "/calden/machine.reg";
    ASSERT_THAT(locations.machineCandidates, ElementsAre(firstHive, secondHive));

    // Creates a hive in the second directory alone, so the store has to pass over the first
    // candidate, which does not exist.
    settings.root().write("second/calden/machine.reg",
                          kHeader + "[HKEY_LOCAL_MACHINE\\Software]\n\"from\"=\"second\"\n");
    SettingsStore machine(locations);
    RegistryKey key;
    ASSERT_EQ(machine.openKey(HKEY_LOCAL_MACHINE, "Software", KeyAccess::Write, &key),
              RegStatus::Ok);
    EXPECT_EQ(key.readString("from", 260), "second");
    ASSERT_EQ(key.setString("written", "yes"), RegStatus::Ok);
    // Writes go back to the file that was read. Creating the first candidate would from then on
    // hide the second one with its settings.
    EXPECT_FALSE(std::filesystem::exists(firstHive));
    EXPECT_THAT(fileBytes(secondHive), HasSubstr("\"written\"=\"yes\""));

    std::filesystem::remove(secondHive);
    // The same store chooses its file anew once the old one is gone.
    ASSERT_EQ(machine.createKey(HKEY_LOCAL_MACHINE, "Software", nullptr), RegStatus::Ok);
    EXPECT_TRUE(std::filesystem::exists(firstHive)) << "with none, the first directory";
}

TEST_F(RegistryTest, MissingFilesReadEmptyAndWritesCreateTheirDirectories) {
    RegistryKey key;
    // The root can be opened without a file and is then empty, whereas a key below it is NotFound
    // until it is created.
    EXPECT_EQ(store.openKey(HKEY_CLASSES_ROOT, "", KeyAccess::Read, &key), RegStatus::Ok);
    EXPECT_THAT(key.subKeyNames(), ::testing::IsEmpty());
    EXPECT_EQ(store.openKey(HKEY_CLASSES_ROOT, "CLSID", KeyAccess::Read, &key),
              RegStatus::NotFound);
    ASSERT_EQ(store.createKey(HKEY_CLASSES_ROOT, "CLSID", &key), RegStatus::Ok);
    EXPECT_EQ(fileBytes(settings.classesHive()), kHeader + "[HKEY_CLASSES_ROOT\\CLSID]\n\n");

    // A file where the directory should be: the hive cannot be written.
    settings.root().write("blocked", "");
    // The hive would lie below a regular file, so its directory cannot be created. Writing gives
    // AccessDenied, while reading treats the hive as missing and thus as empty.
    const ScopedVariable configHome("XDG_CONFIG_HOME", settings.root().file("blocked").c_str());
    SettingsStore blocked(HiveLocations::fromEnvironment());
    EXPECT_EQ(blocked.createKey(HKEY_CURRENT_USER, "A", nullptr), RegStatus::AccessDenied);
    EXPECT_EQ(blocked.openKey(HKEY_CURRENT_USER, "", KeyAccess::Read, &key), RegStatus::Ok);
}

// Installers and administrators write these keys by name: the names are part of the settings
// files' format.
TEST(SettingsKeys, AreTheNamesInstallersWrite) {
    // The paths are written out in full instead of being joined from kProductKey, so that a change
    // to any of the constants makes this test fail.
    EXPECT_STREQ(kProductKey, "Software\\Tolvik\\Varnel Sendaro");
    EXPECT_EQ(kFilesKey, "Software\\Tolvik\\Varnel Sendaro\\Files");
    EXPECT_EQ(kSchemaPathsKey, "Software\\Tolvik\\Varnel Sendaro\\SchemaPaths");
}

} // namespace
} // namespace calden
