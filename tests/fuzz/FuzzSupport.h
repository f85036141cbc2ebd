#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QTemporaryDir>

#include "platform/Registry.h"
#include "platform/UserServices.h"

// What the harnesses share. Each harness feeds one parser the fuzzer's bytes and checks what
// holds by design, stopping the run through FUZZ_REQUIRE when it does not: libFuzzer then keeps
// the input as a crash.

namespace calden::fuzz {

// Reports the broken property with the harness's own words and aborts.
[[noreturn]] void PropertyFailed(const char* file, int line, const char* condition,
                                 const std::string& detail);

#define FUZZ_REQUIRE(condition, detail)                                                            \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::calden::fuzz::PropertyFailed(__FILE__, __LINE__, #condition, (detail));              \
    } while (false)

// The input as text.
std::string_view AsText(const std::uint8_t* data, std::size_t size);

// Harnesses that take several files from one input separate them by a line holding only "%%";
// a missing part is empty. So "<a/>\n%%\n<b/>" is the two texts "<a/>" and "<b/>".
std::vector<std::string_view> SplitParts(std::string_view input, std::size_t count);

// Bytes shown for a report: printable ASCII as it is, everything else escaped.
std::string Printable(std::string_view bytes);

// A directory of the harness's own under $TMPDIR for the lifetime of the process, so that no
// run touches a real user's files; removed at the end.
class Scratch {
public:
    Scratch();
    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string file(std::string_view relative) const;
    // Writes `content` to the relative path, creating its directories; returns the full path.
    std::string write(std::string_view relative, std::string_view content) const;
    // Removes everything inside the directory, so that each input starts from nothing.
    void clear() const;

private:
    QTemporaryDir directory_;
    std::string path_;
};

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Hive files inside the scratch directory: machine, user and classes hive in etc/, config/ and
// data/.
HiveLocations HivesIn(const Scratch& scratch);

// User services that answer every question with its first button and only count messages: no
// dialog, no wait.
class SilentUserServices : public UserServices {
public:
    MessageResult showMessage(const MessageRequest& request) override;
    std::optional<std::string> chooseFileToOpen(const FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseFileToSave(const FileDialogRequest&) override {
        return std::nullopt;
    }
    void setCursor(CursorShape) override {}
    void pause(std::chrono::milliseconds) override {}
    bool openHelpFile(std::string_view) override { return false; }

    int messages = 0;
    std::string lastMessage;
};

} // namespace calden::fuzz
