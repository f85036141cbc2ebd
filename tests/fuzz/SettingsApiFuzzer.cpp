// The settings API, driven by operations decoded from the input: "<user hive file>\n%%\n<ops>",
// one operation per line, fields separated by "|", "\xNN" for any byte:
//   create|PATH            createKey
//   sub|PATH|RELATIVE      createSubKey of the opened key
//   set|PATH|NAME|T|VALUE  setValue of type T: s string, e expandable, d 32-bit number
//                          (decimal), b binary, any other digit N raw bytes of type N
//   delete|PATH|NAME       deleteValue
//   drop|PATH              deleteKeyTree
// Each change the store reports done is read back by a second store, as another process
// would: a value written reads back with its type and bytes. A hive file that does not parse
// is never written. At the end the file the store wrote is the writer's own text of what it
// holds.

#include <charconv>

#include "FuzzSupport.h"
#include "platform/HiveTree.h"
#include "platform/RegFile.h"

using namespace calden;

namespace {

constexpr std::size_t kMaxOperations = 32;

// Fields are split before they are decoded, so "\x7C" puts a "|" inside a field without ending it,
// and "\x00" puts in a zero byte.
std::string decode(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        unsigned byte = 0;
        // Both characters after "\x" must be hex digits, which holds only if from_chars stops
        // exactly behind the second. "\x41" becomes "A"; "\x4g" and a cut-off "\x4" stay as they
        // are written.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x' &&
            std::from_chars(field.data() + i + 2, field.data() + i + 4, byte, 16).ptr ==
                field.data() + i + 4) {
            out.push_back(static_cast<char>(byte));
            // Together with the loop's own step this passes the four characters of the escape.
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// The first `count` - 1 fields; the last takes the rest of the line, "|" included.
std::vector<std::string> fields(std::string_view line, std::size_t count) {
    std::vector<std::string> out;
    // Cuts off at most count - 1 fields. With a count of 4, "K|N|s|a|b" gives "K", "N", "s" and
    // "a|b".
    while (out.size() + 1 < count) {
        const auto bar = line.find('|');
        if (bar == std::string_view::npos)
            break;
        out.push_back(decode(line.substr(0, bar)));
        line.remove_prefix(bar + 1);
    }
    out.push_back(decode(line));
    // Pads a short line with empty fields, so the operations can index their fields without
    // looking at the size.
    out.resize(count);
    return out;
}

// What is handed to setValue, kept so that the value read back can be compared with it.
struct Written {
    ValueType type = ValueType::None;
    std::vector<std::uint8_t> bytes;
};

// Gives nullopt for an unknown type, and set then skips the operation.
std::optional<Written> toValue(const std::string& type, const std::string& value) {
    const std::vector<std::uint8_t> raw(value.begin(), value.end());
    std::vector<std::uint8_t> terminated = raw;
    // Only "s" and "e" take the copy with the closing zero byte; "b" and the digits take the bytes
    // as given.
    terminated.push_back(0);
    if (type == "s")
        return Written{ValueType::String, terminated};
    if (type == "e")
        return Written{ValueType::ExpandString, terminated};
    if (type == "b")
        return Written{ValueType::Binary, raw};
    if (type == "d") {
        // Stays 0 when the text has no leading digits or the number does not fit 32 bits. The
        // bytes are stored lowest first: "258" becomes 2, 1, 0, 0.
        std::uint32_t number = 0;
        std::from_chars(value.data(), value.data() + value.size(), number);
        return Written{ValueType::DWord,
                       {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                        static_cast<std::uint8_t>(number >> 16),
                        static_cast<std::uint8_t>(number >> 24)}};
    }
    // The digit is cast to the type as it stands and no terminator or length is imposed, so a type
    // may be paired with bytes of an unusual size.
    if (type.size() == 1 && type[0] >= '0' && type[0] <= '9')
        return Written{static_cast<ValueType>(type[0] - '0'), raw};
    return std::nullopt;
}

// Carries out the operations of one input on a single long-lived store. After each successful
// change a second store is built from the same locations, so a change that exists only in the
// memory of store_ fails the check.
class Run {
public:
    explicit Run(const fuzz::Scratch& scratch)
        : locations_(fuzz::HivesIn(scratch)), store_(locations_) {}

    void operation(std::string_view line) {
        const auto op = line.substr(0, line.find('|'));
        // For a line without "|", op.size() + 1 lies past the end and substr would throw. The
        // minimum makes the rest empty instead: "drop" alone drops the empty path.
        const auto rest = line.substr(std::min(line.size(), op.size() + 1));
        if (op == "create")
            create(fields(rest, 1)[0]);
        else if (op == "sub")
            sub(fields(rest, 2));
        else if (op == "set")
            set(fields(rest, 4));
        else if (op == "delete")
            remove(fields(rest, 2));
        else if (op == "drop")
            drop(fields(rest, 1)[0]);
    }

    const std::string& userFile() const { return locations_.userFile; }
    bool anyChangeDone() const { return changed_; }

private:
    // Reads as another process would, from the file alone.
    RegStatus openFresh(SettingsStore& fresh, const std::string& path, RegistryKey* key) const {
        return fresh.openKey(Hive::CurrentUser, path, KeyAccess::Read, key);
    }

    void create(const std::string& path) {
        RegistryKey key;
        if (store_.createKey(Hive::CurrentUser, path, &key) != RegStatus::Ok)
            return;
        changed_ = true;
        SettingsStore fresh(locations_);
        RegistryKey again;
        FUZZ_REQUIRE(openFresh(fresh, path, &again) == RegStatus::Ok,
                     "a created key does not open: " + fuzz::Printable(path));
    }

    // The key has to exist already, since it is opened and not created. The path to look up comes
    // from the new key itself, not from joining the two fields.
    void sub(const std::vector<std::string>& f) {
        RegistryKey key;
        if (store_.openKey(Hive::CurrentUser, f[0], KeyAccess::Write, &key) != RegStatus::Ok)
            return;
        RegistryKey subKey;
        if (key.createSubKey(f[1], &subKey) != RegStatus::Ok)
            return;
        changed_ = true;
        SettingsStore fresh(locations_);
        RegistryKey again;
        FUZZ_REQUIRE(openFresh(fresh, subKey.path(), &again) == RegStatus::Ok,
                     "a created sub-key does not open: " + fuzz::Printable(subKey.path()));
    }

    void set(const std::vector<std::string>& f) {
        const auto value = toValue(f[2], f[3]);
        RegistryKey key;
        if (!value ||
            store_.openKey(Hive::CurrentUser, f[0], KeyAccess::Write, &key) != RegStatus::Ok)
            return;
        const RegStatus status = key.setValue(f[1], value->type, value->bytes);
        // Stands before the return on failure, because for such a name the refusal must be
        // InvalidArgument exactly. For other names any refusal is accepted.
        if (!isStorableName(f[1]))
            FUZZ_REQUIRE(status == RegStatus::InvalidArgument,
                         "a value name with a control character was not refused: " +
                             fuzz::Printable(f[1]));
        if (status != RegStatus::Ok)
            return;
        changed_ = true;
        SettingsStore fresh(locations_);
        RegistryKey again;
        FUZZ_REQUIRE(openFresh(fresh, f[0], &again) == RegStatus::Ok, "the key went away");
        ValueType type = ValueType::None;
        std::size_t size = 0;
        // The first query passes no buffer and only learns the size; the second fetches the bytes.
        // The status of the second one decides.
        again.queryValue(f[1], &type, nullptr, &size);
        std::vector<std::byte> bytes(size);
        const RegStatus read = again.queryValue(f[1], &type, bytes.data(), &size);
        // The size is compared before std::equal, which takes its length from the written bytes
        // alone and would otherwise run past a shorter buffer.
        const bool same = read == RegStatus::Ok && type == value->type &&
                          size == value->bytes.size() &&
                          std::equal(value->bytes.begin(), value->bytes.end(), bytes.begin(),
                                     [](std::uint8_t a, std::byte b) {
                                         return a == std::to_integer<std::uint8_t>(b);
                                     });
        FUZZ_REQUIRE(same, "the value " + fuzz::Printable(f[1]) + " of type " + f[2] +
                               " does not read back as written: " + fuzz::Printable(f[3]));
    }

    void remove(const std::vector<std::string>& f) {
        RegistryKey key;
        if (store_.openKey(Hive::CurrentUser, f[0], KeyAccess::Write, &key) != RegStatus::Ok ||
            key.deleteValue(f[1]) != RegStatus::Ok)
            return;
        changed_ = true;
        SettingsStore fresh(locations_);
        RegistryKey again;
        // Deleting a value must leave its key in place, even if it was the last value there.
        FUZZ_REQUIRE(openFresh(fresh, f[0], &again) == RegStatus::Ok, "the key went away");
        FUZZ_REQUIRE(again.queryValue(f[1], nullptr, nullptr, nullptr) == RegStatus::NotFound,
                     "a deleted value is still there: " + fuzz::Printable(f[1]));
    }

    void drop(const std::string& path) {
        if (store_.deleteKeyTree(Hive::CurrentUser, path) != RegStatus::Ok)
            return;
        changed_ = true;
        SettingsStore fresh(locations_);
        RegistryKey again;
        // Asks for NotFound exactly, so a key that fails to open for another reason is reported
        // too.
        FUZZ_REQUIRE(openFresh(fresh, path, &again) == RegStatus::NotFound,
                     "a deleted key still opens: " + fuzz::Printable(path));
    }

    // Declared before store_, because members are initialised in this order and store_ is built
    // from it.
    HiveLocations locations_;
    SettingsStore store_;
    // Set by any successful operation and not reset; each input gets a new Run.
    bool changed_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Scratch scratch;
    // The scratch directory outlives a single input, so it is cleared first; otherwise a hive file
    // from the previous input would be the starting point.
    scratch.clear();
    const auto parts = fuzz::SplitParts(fuzz::AsText(data, size), 2);
    // The store is built before the hive file is written, so the checks count on it reading the
    // file when an operation needs it, not on construction.
    Run run(scratch);
    // Stays empty when the input brings no hive file, which is different from a file without
    // content.
    std::optional<std::string> before;
    bool damaged = false;
    if (!parts[0].empty()) {
        scratch.write("config/calden/user.reg", parts[0]);
        before = std::string(parts[0]);
        damaged = regfile::parse(parts[0], Hive::CurrentUser).error.has_value();
    }

    std::string_view ops = parts[1];
    for (std::size_t n = 0; n < kMaxOperations && !ops.empty(); ++n) {
        const auto end = ops.find('\n');
        run.operation(ops.substr(0, end));
        // Without a newline the rest is consumed. Using end + 1 there would wrap to 0 and repeat
        // the last operation until the limit.
        ops.remove_prefix(end == std::string_view::npos ? ops.size() : end + 1);
    }

    const auto after = fuzz::ReadWholeFile(run.userFile());
    if (damaged) {
        FUZZ_REQUIRE(!run.anyChangeDone() && after == before,
                     "a settings file that does not parse was changed");
        return 0;
    }
    // A file that parses may still be laid out differently from the writer's text, so the check
    // applies only if the content differs from the input or the file is new.
    if (after && after != before) {
        const auto parsed = regfile::parse(*after, Hive::CurrentUser);
        FUZZ_REQUIRE(!parsed.error && regfile::write(parsed.root, Hive::CurrentUser) == *after,
                     "the store wrote a file that is not the writer's own text:\n" +
                         fuzz::Printable(*after));
    }
    return 0;
}
