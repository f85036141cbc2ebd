/*
 * Reads a small subset of XPath by consuming a string_view from the front. read() drives name(),
 * predicate() and quoted(), and what each of them accepts is removed from rest_ and written
 * straight into the step being built. Both public functions run the same reader, so a path passes
 * the check exactly when it can be turned into steps. A reader serves for one read, as the text is
 * used up by it.
 */
#include "localization/ItemPath.h"

namespace calden {

namespace {

class ItemPathReader {
public:
    explicit ItemPathReader(std::string_view path) : rest_(path) {}

    bool read() {
        take('/');
        // A name must follow each slash, so an empty path, "a/" and "//a" fail here, while "/a/b"
        // gives the steps a and b.
        do {
            ChildStep& step = steps_.emplace_back();
            if (!name(&step.name))
                return false;
            while (take('['))
                if (!predicate(&step.tests.emplace_back()))
                    return false;
        } while (take('/'));
        // Text left over, such as " b" in "a b", makes the whole path invalid.
        return rest_.empty();
    }

    std::vector<ChildStep> steps() && { return std::move(steps_); }

private:
    bool take(char c) {
        if (rest_.empty() || rest_.front() != c)
            return false;
        rest_.remove_prefix(1);
        return true;
    }

    void skipBlanks() {
        while (take(' ') || take('\t')) {
        }
    }

    // An XML name without prefix; bytes of UTF-8 sequences count as name characters.
    bool name(std::string* out) {
        const auto isStart = [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                   static_cast<unsigned char>(c) >= 0x80;
        };
        const auto isPart = [&](char c) {
            return isStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
        };
        if (rest_.empty() || !isStart(rest_.front()))
            return false;
        std::size_t length = 1;
        while (length < rest_.size() && isPart(rest_[length]))
            ++length;
        out->assign(rest_.substr(0, length));
        rest_.remove_prefix(length);
        return true;
    }

    // After "[": @attr, optionally = and a quoted value, then "]".
    bool predicate(AttributeTest* test) {
        skipBlanks();
        if (!take('@') || !name(&test->name))
            return false;
        skipBlanks();
        if (take('=')) {
            skipBlanks();
            // emplace() makes the value present before it is read, so [@a=''] tests for an empty
            // value while [@a] sets none.
            if (!quoted(&test->value.emplace()))
                return false;
            skipBlanks();
        }
        return take(']');
    }

    bool quoted(std::string* value) {
        if (rest_.empty() || (rest_.front() != '"' && rest_.front() != '\''))
            return false;
        const char quote = rest_.front();
        // The search starts behind the opening quote and looks for the same character, so the
        // other kind of quote may stand inside the value. For 'ab' end is 3: two characters are
        // taken and four removed.
        const auto end = rest_.find(quote, 1);
        if (end == std::string_view::npos)
            return false;
        value->assign(rest_.substr(1, end - 1));
        rest_.remove_prefix(end + 1);
        return true;
    }

    std::string_view rest_;
    std::vector<ChildStep> steps_;
};

} // namespace

bool IsPlainItemPath(std::string_view path) {
    return ItemPathReader(path).read();
}

std::optional<std::vector<ChildStep>> ParseItemPath(std::string_view path) {
    ItemPathReader reader(path);
    if (!reader.read())
        return std::nullopt;
    return std::move(reader).steps();
}

} // namespace calden
