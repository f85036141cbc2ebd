#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "xml/IdentifyingPathIndex.h"
#include "xml/XmlDocument.h"

namespace calden {

// The master translation file; every other file of the directory adds a language.
inline constexpr const char* kMasterTranslationFile = "TranslationFile_en.xml";

// The path that identifies an element across translation files: its element names from the
// root, each followed by "[@id='..']", "[@name='..']", "[@parId='..']" for those of the three
// attributes it has, e.g. "/localization/ActiveXList/ActiveX/Control[@name='IDOK']/Text/locale".
// Values go in unescaped, so one with an apostrophe gives a path that selects nothing.
HRESULT BuildNodePath(const XmlNode& element, std::string* path);

// Adds to the master, under every item that has an English entry, the first entry of the same
// item in the language file at `path`; the language list gains the file's first language.
// S_FALSE, without message, when the file is not merged (see LanguageMerger).
HRESULT MergeLanguageFile(const std::string& path, XmlDocument& master);

// Drops every language of the merged list whose identifier an earlier one has: the master
// names the languages the program ships, and each language file adds its own after them, so
// that a language added as nothing but its file is offered too, and a shipped one once.
void ListEachLanguageOnce(XmlDocument& merged);

// Merges language files one after the other into one master. Each file is merged for the
// English entries of the master as it stands ("//*[@code='en']"): every English entry gets,
// under its parent, a copy of the first element of the file on the entry's BuildNodePath.
//
// A language file is read as a stream: only the entries it adds are built, straight into the
// master. Its internal entities are expanded, so that the added text is whole and the merged
// master serialises to text that parses. A file that does not parse, refers to an entity it
// does not declare or to an external one, or expands past the loader's budget is skipped
// whole, without message.
class LanguageMerger {
public:
    explicit LanguageMerger(XmlDocument& master);
    // S_OK when merged, S_FALSE when skipped.
    HRESULT mergeFile(const std::string& path);
    // Merges the files in the order given; files that are skipped change nothing.
    void mergeFiles(const std::vector<std::string>& paths);

private:
    XmlDocument& master_;
    // The English entries by path; made again only when a merge added English entries.
    std::optional<IdentifyingPathIndex> englishEntries_;
};

} // namespace calden
