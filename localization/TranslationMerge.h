#pragma once

#include <string>
#include <vector>

#include "platform/Result.h"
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
// S_FALSE, without message, when the file does not parse.
HRESULT MergeLanguageFile(const std::string& path, XmlDocument& master);

// Merges language files one after the other into one master. Each file is merged for the
// English entries of the master as it stands ("//*[@code='en']"); the entries are looked for
// again only when a merge added English entries.
class LanguageMerger {
public:
    explicit LanguageMerger(XmlDocument& master);
    HRESULT mergeFile(const std::string& path);
    // Merges the files in the order given; files that do not parse are skipped.
    void mergeFiles(const std::vector<std::string>& paths);
    // Takes the language file over: its nodes may move into the master.
    HRESULT mergeDocument(XmlDocument language);

private:
    XmlDocument& master_;
    std::vector<XmlNode> englishEntries_;
    bool entriesCurrent_ = false;
};

} // namespace calden
