/*
 * Carries the fuzz harnesses' shared work: turning input bytes into texts and files, and ending
 * the process when a property breaks. Texts cut from the input are views into the fuzzer's buffer,
 * so they must not outlive the run that received it. Files go below one temporary directory, and a
 * harness writes the hives it wants there before it opens settings on them. A scratch directory or
 * file that cannot be made also aborts, with a message of its own.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace calden::fuzz {

void PropertyFailed(const char* file, int line, const char* condition, const std::string& detail) {
    std::fprintf(stderr, "\n%s:%d: property broken: %s\n%s\n", file, line, condition,
                 detail.c_str());
    std::abort();
}

std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

std::vector<std::string_view> SplitParts(std::string_view input, std::size_t count) {
    constexpr std::string_view kSeparator = "\n%%\n";
    std::vector<std::string_view> parts;
    // Stops one part short, so the last takes the rest, separators included: "a\n%%\nb\n%%\nc"
    // with a count of 2 gives "a" and "b\n%%\nc". Adding 1 on the left keeps a count of 0 from
    // wrapping round.
    while (parts.size() + 1 < count) {
        const auto separator = input.find(kSeparator);
        if (separator == std::string_view::npos)
            break;
        parts.push_back(input.substr(0, separator));
        input.remove_prefix(separator + kSeparator.size());
    }
    parts.push_back(input);
    parts.resize(count);
    return parts;
}

std::string Printable(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, byte 0xe4 would be negative and print as ffffffe4.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so an escape in a report cannot be confused with the same
        // characters in the input.
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            out.push_back(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    return out;
}

// path_ is built from directory_, which must therefore stay declared before it.
Scratch::Scratch() : path_(directory_.path().toStdString()) {
    if (!directory_.isValid()) {
        std::fprintf(stderr, "no temporary directory: set TMPDIR to a writable directory\n");
        std::abort();
    }
}

std::string Scratch::file(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
}

std::string Scratch::write(std::string_view relative, std::string_view content) const {
    const std::string path = file(relative);
    std::error_code ignored;
    // The error can be ignored: without the directory the stream does not open, and the flush
    // below reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

void Scratch::clear() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Stream buffer iterators keep whitespace and every byte; an empty file gives an empty string,
    // not nullopt.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

HiveLocations HivesIn(const Scratch& scratch) {
    HiveLocations locations;
    locations.machineCandidates = {scratch.file("etc/calden/machine.reg")};
    locations.userFile = scratch.file("config/calden/user.reg");
    locations.classesFile = scratch.file("data/calden/classes.reg");
    return locations;
}

MessageResult SilentUserServices::showMessage(const MessageRequest& request) {
    ++messages;
    lastMessage = request.text;
    switch (request.buttons) {
    case MessageButtons::OkCancel:
    case MessageButtons::Ok:
        return MessageResult::Ok;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        return MessageResult::Yes;
    case MessageButtons::RetryCancel:
        return MessageResult::Retry;
    case MessageButtons::AbortRetryIgnore:
        return MessageResult::Abort;
    }
    return MessageResult::Ok;
}

} // namespace calden::fuzz
