/*
 * Turns a failed load or write of a file into a DtmMessage: known causes get a message of their
 * own, and others carry the parser's reason or the system's text.
 */
#include "pluginframe/FileFailures.h"

#include <cerrno>

namespace calden::pluginframe {

DtmMessage LoadFailure(const XmlParseError& error) {
    if (IsFileReadError(error))
        return DtmMessage("FileNotReadable");
    if (error.line <= 0)
        return DtmMessage("NotValidXml", {}, error.reason);
    return DtmMessage("NotValidXmlAt", {std::to_string(error.line), std::to_string(error.column)},
                      error.reason);
}

DtmMessage WriteFailure(std::error_code failure) {
    if (failure.category() == std::generic_category() ||
        failure.category() == std::system_category()) {
        switch (failure.value()) {
        case EACCES:
        case EPERM:
        case EROFS:
            return DtmMessage("WriteProtected");
        case ENOSPC:
        case EDQUOT:
            return DtmMessage("DiskFull");
        case ENOENT:
        case ENOTDIR:
            return DtmMessage("FolderMissing");
        default:
            break;
        }
    }
    // Code 0 matches no case above and its text would tell of success, so it gets a message
    // without details.
    if (!failure)
        return DtmMessage("UnknownError");
    return DtmMessage("SystemError", {failure.message()});
}

} // namespace calden::pluginframe
