/*
 * Converts between the text of a registry file and the key tree of one hive. For reading, parse()
 * first brings the bytes to UTF-8, then Parser goes through the lines and fills a tree of
 * ParseKey, which take() finally turns into plain RegKeyNode objects. Errors inside the parser are
 * thrown as Malformed and leave parse() as a ParseError with a line number, without the part
 * already read. For writing, write() emits the version 5.00 header and writeKey descends through
 * the tree. Strings are UTF-8 with their terminator in memory, and UTF-16LE in the hex data of
 * version 5.00 files.
 */
#include "platform/RegFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Utf8.h"

namespace calden::regfile {

namespace {

// The header is compared exactly, case included, once surrounding blanks are trimmed. Which of the
// two is found decides how string values in hex form are decoded.
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";
// Hex lines break after the comma that reaches this column, so that with the continuing
// backslash no line passes 80 columns.
constexpr std::size_t kWrapColumn = 77;

// Either name is accepted when reading, while hiveName() and so the written file use the long one.
struct HiveNames {
    Hive hive;
    std::string_view longName;
    std::string_view shortName;
};
constexpr std::array<HiveNames, 3> kHiveNames{{
    {Hive::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {Hive::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {Hive::ClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
}};

std::optional<Hive> hiveNamed(std::string_view name) {
    for (const auto& names : kHiveNames) {
        if (sameName(name, names.longName) || sameName(name, names.shortName))
            return names.hive;
    }
    return std::nullopt;
}

// The result points into the vector and is valid only while that lives unchanged.
std::string_view asText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::uint8_t> asBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// String values of version 5.00 files are UTF-16LE, ours are UTF-8. Bytes that are not UTF-8
// travel as the lone surrogates U+DC80..U+DCFF, so that every byte string round-trips.

void appendUtf8(std::string& out, char32_t cp) {
    // Expects a code point up to 0x10FFFF that is not a surrogate; utf16leToUtf8 sorts those out
    // beforehand. Each branch stores six bits per trailing byte: U+00E9 becomes C3 A9.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
}

std::vector<std::uint8_t> utf8ToUtf16le(std::string_view text) {
    std::vector<std::uint8_t> out;
    const auto append = [&](char32_t unit) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xff));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    while (!text.empty()) {
        char32_t cp = 0;
        std::size_t length = DecodeUtf8(text, cp);
        if (length == 0) {
            // Only one byte is taken, so decoding resumes right after it and the loop always
            // advances. The byte FF, for instance, becomes the unit DCFF, stored as FF DC.
            cp = 0xdc00 | static_cast<unsigned char>(text[0]);
            length = 1;
        }
        if (cp >= 0x10000) {
            // Characters beyond 16 bits need two units. For U+1F600 the remainder is F600: its
            // upper ten bits give D83D, its lower ten DE00.
            append(0xd800 | ((cp - 0x10000) >> 10));
            append(0xdc00 | ((cp - 0x10000) & 0x3ff));
        } else {
            append(cp);
        }
        text.remove_prefix(length);
    }
    return out;
}

// False at the first unit that is neither part of a character nor an escaped byte; `out` then
// holds the text before it.
bool utf16leToUtf8(std::string_view bytes, std::string& out) {
    // Reads two bytes without a bounds check, so callers must make sure that i + 1 lies inside.
    const auto unitAt = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                     static_cast<unsigned char>(bytes[i + 1]) << 8);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char32_t unit = unitAt(i);
        if (unit >= 0xd800 && unit <= 0xdbff) {
            // When the text ends after a high surrogate, low becomes 0, fails the range test below
            // and is reported like any other broken pair.
            const char32_t low = i + 3 < bytes.size() ? unitAt(i + 2) : 0;
            if (low < 0xdc00 || low > 0xdfff)
                return false;
            appendUtf8(out, 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
            // Skips the second half of the pair, on top of the loop's own step.
            i += 2;
        } else if (unit >= 0xdc80 && unit <= 0xdcff) {
            // Undoes the escape of utf8ToUtf16le: the unit DCFF gives back the single byte FF.
            out.push_back(static_cast<char>(unit & 0xff));
        } else if (unit >= 0xdc00 && unit <= 0xdfff) {
            // What remains here is DC00 to DC7F, which stands for neither a character nor an
            // escaped byte.
            return false;
        } else {
            appendUtf8(out, unit);
        }
    }
    // An odd length leaves one byte that forms no unit, which counts as an error although the text
    // before it was converted.
    return bytes.size() % 2 == 0;
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && sameName(text.substr(0, prefix.size()), prefix);
}

// With at most 8 digits the value fits into 32 bits, so maxDigits must not exceed 8. Signs and
// blanks are refused like any other non-digit; "1F" gives 1, then 1 * 16 + 15 = 31.
std::optional<std::uint32_t> parseHex(std::string_view digits, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Carries only the reason; parse() adds the line, which it asks of the parser.
struct Malformed {
    std::string reason;
};

// A key while the file is read: its values and sub-keys are found by name through an index,
// so that reading stays linear in the size of the file however many values or sub-keys one key
// has. Removed entries stay as gaps until the tree is built, so that indexes stay valid.
class ParseKey {
public:
    explicit ParseKey(std::string name = {}) : name_(std::move(name)) {}

    void setValue(const std::string& name, ValueType type, std::vector<std::uint8_t> data) {
        // A name that is already present keeps its place and its first spelling. Setting "Abc" and
        // later "ABC" leaves one value "Abc" in the old position with the new data. The slot found
        // is filled, because removing a value also takes its name out of the index.
        const auto [found, added] = valueIndex_.try_emplace(folded(name), values_.size());
        if (added)
            values_.emplace_back(RegValue{name, type, std::move(data)});
        else
            *values_[found->second] = RegValue{values_[found->second]->name, type, std::move(data)};
    }

    void removeValue(const std::string& name) {
        const auto found = valueIndex_.find(folded(name));
        if (found == valueIndex_.end())
            return;
        // Should the same name be set again later, it gets a new slot at the end and not its old
        // place.
        values_[found->second].reset();
        valueIndex_.erase(found);
    }

    ParseKey& subKey(std::string_view name) {
        const auto [found, added] = subKeyIndex_.try_emplace(folded(name), subKeys_.size());
        if (added)
            subKeys_.push_back(std::make_unique<ParseKey>(std::string(name)));
        // The reference stays valid while further sub-keys are added, because each ParseKey has
        // its own allocation and only the pointers move when the vector grows. Parser::key_
        // depends on this.
        return *subKeys_[found->second];
    }

    // Unlike subKey() this creates nothing, so a line that deletes a key cannot bring its parents
    // into being.
    ParseKey* findSubKey(std::string_view name) {
        const auto found = subKeyIndex_.find(folded(name));
        return found == subKeyIndex_.end() ? nullptr : subKeys_[found->second].get();
    }

    void removeSubKey(std::string_view name) {
        const auto found = subKeyIndex_.find(folded(name));
        if (found == subKeyIndex_.end())
            return;
        // Destroys the whole subtree, so no pointer to a key inside it may be used afterwards.
        subKeys_[found->second].reset();
        subKeyIndex_.erase(found);
    }

    // The key as a tree node; the parse key is left empty.
    RegKeyNode take() {
        // Gaps left by removals are skipped here, and the others keep the order of the file. The
        // recursion goes no deeper than kMaxKeyDepth allows, since keyLine takes its paths from
        // splitKeyPath.
        RegKeyNode node{std::move(name_), {}, {}};
        for (auto& value : values_) {
            if (value)
                node.values.push_back(std::move(*value));
        }
        for (auto& subKey : subKeys_) {
            if (subKey)
                node.subKeys.push_back(subKey->take());
        }
        return node;
    }

private:
    // Names compare without regard to ASCII case (sameName).
    static std::string folded(std::string_view name) {
        // Bytes outside A to Z are left alone, so names that differ in other letters stay
        // different.
        std::string key(name);
        for (char& c : key) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return key;
    }

    std::string name_;
    // An empty slot marks a removed value; the index refers to filled slots only. The sub-keys
    // below follow the same rule with null pointers.
    std::vector<std::optional<RegValue>> values_;
    std::unordered_map<std::string, std::size_t> valueIndex_;
    std::vector<std::unique_ptr<ParseKey>> subKeys_;
    std::unordered_map<std::string, std::size_t> subKeyIndex_;
};

// Good for one run over one text, which it does not copy: the text must outlive the parser.
class Parser {
public:
    Parser(std::string_view text, Hive hive) : text_(text), hive_(hive) {}

    RegKeyNode run() {
        std::string_view line;
        do {
            // A text that is empty or holds only blank lines gives an empty tree and no error.
            if (!nextLine(line))
                return {};
        } while (trim(line).empty());
        if (trim(line) == kHeader5)
            unicode_ = true;
        else if (trim(line) == kHeader4)
            unicode_ = false;
        else
            throw Malformed{"the first line is not a \"" + std::string(kHeader5) + "\" or \"" +
                            std::string(kHeader4) + "\" header"};

        // One pass may use up several lines, because hexBytes() fetches continuation lines itself
        // through nextLine().
        while (nextLine(line)) {
            line = trim(line);
            if (line.empty() || line.front() == ';')
                continue;
            if (line.front() == '[')
                keyLine(line);
            else
                valueLine(line);
        }
        return root_.take();
    }

    // Counts from 1 and names the line read last, so after a Malformed it is where the parser
    // stopped. For hex data that is the last continuation line, not the line with the value's
    // name.
    std::size_t line() const { return line_; }

private:
    bool nextLine(std::string_view& line) {
        if (position_ >= text_.size())
            return false;
        auto end = text_.find('\n', position_);
        if (end == std::string_view::npos)
            end = text_.size();
        line = text_.substr(position_, end - position_);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // After a last line without a line break this lies one past the end of the text, which is
        // why the check at the top uses >= and not ==.
        position_ = end + 1;
        ++line_;
        return true;
    }

    void keyLine(std::string_view line) {
        if (line.size() < 2 || line.back() != ']')
            throw Malformed{"a key line without the closing ']'"};
        auto inner = line.substr(1, line.size() - 2);
        const bool remove = inner.starts_with('-');
        if (remove)
            inner.remove_prefix(1);
        const auto separator = inner.find('\\');
        // Without a backslash the separator is npos and the whole text is taken as the hive name.
        const auto hiveText = inner.substr(0, separator);
        const auto hive = hiveNamed(hiveText);
        if (!hive)
            throw Malformed{"unknown hive \"" + std::string(hiveText) + "\""};
        if (*hive != hive_)
            throw Malformed{"a key of " + std::string(hiveText) + " in the file of " +
                            std::string(hiveName(hive_))};
        std::optional<KeyPath> path = KeyPath{};
        if (separator != std::string_view::npos)
            path = splitKeyPath(inner.substr(separator + 1));
        // An empty path is right for the bare hive, as in [HKLM], but not after a backslash:
        // [HKLM\] is refused even though splitKeyPath takes "" for the root.
        if (!path || (separator != std::string_view::npos && path->empty()))
            throw Malformed{"a key path with an empty name or deeper than " +
                            std::to_string(kMaxKeyDepth) + " keys"};

        // Cleared before anything is removed, since the current key may lie in the subtree about
        // to go. It stays null after a deletion, so a value line that follows is an error.
        key_ = nullptr;
        if (!remove) {
            key_ = &root_;
            // Creates whatever is missing on the way, so a file need not list parents before their
            // sub-keys.
            for (const auto name : *path)
                key_ = &key_->subKey(name);
        } else if (path->empty()) {
            // Deleting the hive itself drops everything read so far; later key lines fill the new
            // root.
            root_ = ParseKey();
        } else {
            ParseKey* parent = &root_;
            // Stops at the parent of the last name: for A\B\C it visits A and B, then C is removed
            // from B. A missing parent means there is nothing to delete, which is no error.
            for (auto name = path->begin(); parent != nullptr && name + 1 != path->end(); ++name)
                parent = parent->findSubKey(*name);
            if (parent != nullptr)
                parent->removeSubKey(path->back());
        }
    }

    void valueLine(std::string_view line) {
        if (key_ == nullptr)
            throw Malformed{"a value outside a key"};
        std::string name;
        std::size_t position = 0;
        // The name stays empty for "@", the key's default value; a quoted empty name ends up as
        // the same value.
        if (line.front() == '@')
            position = 1;
        else if (line.front() == '"')
            name = quoted(line, position);
        else
            throw Malformed{"neither a key, a value nor a comment"};
        line = trim(line.substr(position));
        if (!line.starts_with('='))
            throw Malformed{"no '=' after the value name"};
        const auto data = trim(line.substr(1));

        if (data == "-") {
            key_->removeValue(name);
        } else if (data.starts_with('"')) {
            std::size_t end = 0;
            std::string text = quoted(data, end);
            // Nothing may follow the closing quote, not even a comment.
            if (end != data.size())
                throw Malformed{"text after the closing quote"};
            // Strings are kept with their terminating null, as hex string data brings its own;
            // writeValue takes it off again.
            text.push_back('\0');
            key_->setValue(name, ValueType::String, asBytes(text));
        } else if (startsWithNoCase(data, "dword:")) {
            const auto number = parseHex(data.substr(6), 8);
            if (!number)
                throw Malformed{"a dword value that is not 1 to 8 hex digits"};
            // Stored with the lowest byte first: dword:00000102 becomes 02 01 00 00.
            key_->setValue(name, ValueType::DWord,
                           {static_cast<std::uint8_t>(*number),
                            static_cast<std::uint8_t>(*number >> 8),
                            static_cast<std::uint8_t>(*number >> 16),
                            static_cast<std::uint8_t>(*number >> 24)});
        } else if (startsWithNoCase(data, "hex")) {
            // Only the three letters are checked so far; hexValue refuses anything but "(" or ":"
            // after them.
            hexValue(name, data.substr(3));
        } else {
            throw Malformed{"an unknown value type"};
        }
    }

    // After "hex": "(N):bytes" or ":bytes".
    void hexValue(const std::string& name, std::string_view rest) {
        auto type = ValueType::Binary;
        if (rest.starts_with('(')) {
            const auto close = rest.find(')');
            const auto number = close == std::string_view::npos
                                    ? std::nullopt
                                    : parseHex(rest.substr(1, close - 1), 8);
            if (!number)
                throw Malformed{"a hex(N) type that is not 1 to 8 hex digits"};
            // Numbers without an enumerator are kept as they are, and writeValue puts them out
            // again as hex(N).
            type = static_cast<ValueType>(*number);
            rest.remove_prefix(close + 1);
        }
        if (!rest.starts_with(':'))
            throw Malformed{"no ':' after the hex type"};
        auto bytes = hexBytes(rest.substr(1));
        // REGEDIT4 files keep strings as narrow bytes, version 5.00 files as UTF-16LE.
        if (unicode_ && (type == ValueType::String || type == ValueType::ExpandString)) {
            // Only these two types are converted; the bytes of the others are stored exactly as
            // the file gives them.
            std::string text;
            if (!utf16leToUtf8(asText(bytes), text))
                throw Malformed{"a string value that is not UTF-16LE text"};
            bytes = asBytes(text);
        }
        key_->setValue(name, type, std::move(bytes));
    }

    // Comma separated bytes; a trailing backslash continues them on the next line.
    std::vector<std::uint8_t> hexBytes(std::string_view first) {
        std::string joined(first);
        // Both the first part and each added line are trimmed, so blanks after a backslash do not
        // hide it. The parts "01,\" and "  02" join to "01,02".
        while (joined.ends_with('\\')) {
            joined.pop_back();
            std::string_view next;
            if (!nextLine(next))
                throw Malformed{"the file ends where a continuation line was expected"};
            joined += trim(next);
        }
        std::vector<std::uint8_t> bytes;
        std::string_view rest = joined;
        // Empty data gives no bytes, and one comma at the very end is accepted because nothing is
        // left after it. An empty item in the middle, as in "01,,02", fails in parseHex.
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            const auto byte = parseHex(trim(rest.substr(0, comma)), 2);
            if (!byte)
                throw Malformed{"hex data that is not comma separated pairs of hex digits"};
            bytes.push_back(static_cast<std::uint8_t>(*byte));
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        return bytes;
    }

    // The text between the quote at `position` and its closing quote; `position` ends after it.
    static std::string quoted(std::string_view line, std::size_t& position) {
        // The character at the given position must be the opening quote; it is skipped without a
        // check.
        std::string text;
        for (std::size_t i = position + 1; i < line.size(); ++i) {
            if (line[i] == '"') {
                position = i + 1;
                return text;
            }
            // Only \\ and \" are escapes; a lone backslash, as in a hand-written path, stays.
            if (line[i] == '\\' && i + 1 < line.size() &&
                (line[i + 1] == '\\' || line[i + 1] == '"'))
                ++i;
            // After an escape this is the second character, so \" adds a quote and does not end
            // the text.
            text.push_back(line[i]);
        }
        throw Malformed{"a quote that is not closed"};
    }

    std::string_view text_;
    Hive hive_;
    std::size_t position_ = 0;
    std::size_t line_ = 0;
    // Set from the header before any value is read; false only for REGEDIT4 files.
    bool unicode_ = true;
    ParseKey root_;
    // The key that value lines belong to, owned by the tree under root_; null before the first key
    // line and after a deletion.
    ParseKey* key_ = nullptr;
};

// The counterpart of Parser::quoted(). Only quotes and backslashes are escaped; a line break would
// go out as it is and split the line, so writeValue sends such data through writeHex.
std::string quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// A string that can stand between quotes: UTF-8 without control characters, terminated once.
bool isPlainText(const std::vector<std::uint8_t>& data) {
    // Without a terminator the quoted form would not give the same bytes back, because reading
    // adds one. Inner nulls fail the control character test below: "a" with one null passes, with
    // two it goes out as hex.
    if (data.empty() || data.back() != 0)
        return false;
    auto text = asText(data);
    text.remove_suffix(1);
    while (!text.empty()) {
        char32_t cp = 0;
        const auto length = DecodeUtf8(text, cp);
        if (length == 0 || cp < 0x20 || cp == 0x7f)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

void writeHex(std::string& out, const std::string& prefix, const std::vector<std::uint8_t>& data) {
    out += prefix;
    std::size_t column = prefix.size();
    for (std::size_t i = 0; i < data.size(); ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", data[i]);
        out += digits;
        column += 2;
        // The last byte gets neither comma nor break, so no line ends in a backslash without data
        // to follow.
        if (i + 1 < data.size()) {
            out += ',';
            // A continuation line starts at column 2 and each byte with its comma takes three, so
            // it breaks after 25 bytes, at 2 + 75 = 77. A prefix that is already longer breaks
            // after its first byte.
            if (++column >= kWrapColumn) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
    out += '\n';
}

void writeValue(std::string& out, const RegValue& value) {
    // An empty name is written as "@", which valueLine reads back as empty.
    const std::string name = (value.name.empty() ? "@" : quote(value.name)) + "=";
    switch (value.type) {
    case ValueType::String:
        if (isPlainText(value.data)) {
            auto text = asText(value.data);
            text.remove_suffix(1);
            out += name + quote(text) + "\n";
        } else {
            // Text that cannot stand between quotes goes out as UTF-16LE, which matches the header
            // that write() puts first.
            writeHex(out, name + "hex(1):", utf8ToUtf16le(asText(value.data)));
        }
        return;
    case ValueType::ExpandString:
        // Written as hex even for plain text, since a quoted value would be read back as
        // ValueType::String.
        writeHex(out, name + "hex(2):", utf8ToUtf16le(asText(value.data)));
        return;
    case ValueType::DWord:
        if (value.data.size() == 4) {
            const auto& d = value.data;
            // The top byte is widened to unsigned first, because from 80 upwards it would not fit
            // a signed int once shifted. The bytes 02 01 00 00 give dword:00000102.
            const std::uint32_t number = d[0] | d[1] << 8 | d[2] << 16 | std::uint32_t{d[3]} << 24;
            char text[24];
            std::snprintf(text, sizeof text, "dword:%08x\n", number);
            out += name + text;
            return;
        }
        // A DWord that is not four bytes long has no dword form; the general hex(N) below keeps
        // its bytes and its type.
        break;
    case ValueType::Binary:
        writeHex(out, name + "hex:", value.data);
        return;
    default:
        break;
    }
    char type[16];
    // Eight hex digits with "hex(", "):" and the null take 15 characters, so the buffer holds any
    // 32-bit type number.
    std::snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(value.type));
    writeHex(out, name + type, value.data);
}

void writeKey(std::string& out, const RegKeyNode& key, const std::string& path, bool isRoot) {
    // The root is written only for its values; every other key is written so that empty keys
    // survive.
    if (!isRoot || !key.values.empty()) {
        out += "[" + path + "]\n";
        for (const auto& value : key.values)
            writeValue(out, value);
        out += '\n';
    }
    // Sub-keys follow their parent's values in tree order, each with its full path, so no line
    // depends on nesting.
    for (const auto& subKey : key.subKeys)
        writeKey(out, subKey, path + "\\" + subKey.name, false);
}

} // namespace

// Gives an empty view for a hive that is not in the table.
std::string_view hiveName(Hive hive) {
    for (const auto& names : kHiveNames) {
        if (names.hive == hive)
            return names.longName;
    }
    return {};
}

ParseResult parse(std::string_view bytes, Hive hive) {
    // Declared ahead of the parser because text may point into it until parsing is over.
    std::string decoded;
    std::string_view text = bytes;
    if (bytes.starts_with("\xff\xfe")) {
        if (!utf16leToUtf8(bytes.substr(2), decoded)) {
            const auto line =
                static_cast<std::size_t>(std::count(decoded.begin(), decoded.end(), '\n'));
            return {{}, ParseError{line + 1, "text that is not UTF-16LE"}};
        }
        text = decoded;
    } else if (bytes.starts_with("\xfe\xff")) {
        return {{}, ParseError{1, "UTF-16 big endian text, which is not read"}};
    } else if (bytes.starts_with("\xef\xbb\xbf")) {
        // The byte order mark has to go, since trim() would leave it in front of the header and
        // the comparison would fail.
        text.remove_prefix(3);
    }

    // Stands outside the try block so that the handler can still ask for the line.
    Parser parser(text, hive);
    try {
        return {parser.run(), std::nullopt};
    } catch (const Malformed& malformed) {
        return {{}, ParseError{parser.line(), malformed.reason}};
    }
}

std::string write(const RegKeyNode& root, Hive hive) {
    // The header is always that of version 5.00, whichever kind of file the tree was read from.
    // Lines end in a bare line feed and there is no byte order mark; parse() accepts both.
    std::string out(kHeader5);
    out += "\n\n";
    writeKey(out, root, std::string(hiveName(hive)), true);
    return out;
}

} // namespace calden::regfile
