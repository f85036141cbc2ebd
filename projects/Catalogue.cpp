#include "projects/Catalogue.h"

#include <stdexcept>

#include "xml/XmlHelpers.h"

namespace calden {

namespace {

// The catalogue is read by walking its elements: the XPaths the file is described with
// ("ProjectList/ProjectClass", "Project", "Name", "@path", ...) select exactly the elements and
// attributes outside any namespace that these steps find, in document order, and a plant's
// catalogue holds too many projects to evaluate a dozen XPaths for each.

// An attribute's text, empty when it is missing.
std::string attributeText(const XmlNode& element, const char* name) {
    return element.attribute(name).value_or(std::string());
}

// "@id" as ReadNodeLong reads it: 0 when it is missing or not a number.
std::int32_t classNumber(const XmlNode& element) {
    const std::optional<std::string> text = element.attribute("id");
    if (!text)
        return 0;
    Variant value(*text);
    return Succeeded(value.changeType(VariantType::Int32)) ? value.toInt32() : 0;
}

// How many "Project" children `parent` has.
std::size_t countProjects(const XmlNode& parent) {
    std::size_t count = 0;
    for (XmlNode node = parent.firstChildElement("Project"); node;
         node = node.nextSiblingElement("Project"))
        ++count;
    return count;
}

// Every "Project" child of `parent`, in document order.
void appendProjects(const XmlNode& parent, std::int32_t classId, const std::string& projectPath,
                    std::vector<ProjectEntry>* projects) {
    for (XmlNode node = parent.firstChildElement("Project"); node;
         node = node.nextSiblingElement("Project")) {
        ProjectEntry entry;
        entry.nameNode = node.firstChildElement("Name");
        entry.descriptionNode = node.firstChildElement("Description");
        entry.path = JoinCataloguePath(projectPath, attributeText(node, "path"));
        entry.name = attributeText(node, "name");
        entry.deviceTag = attributeText(node, "deviceTag");
        entry.offlineDlg = attributeText(node, "offlineDlg");
        entry.onlineDlg = attributeText(node, "onlineDlg");
        entry.classId = classId;
        projects->push_back(std::move(entry));
    }
}

} // namespace

const ProjectEntry& Catalogue::ProjectAt(std::int32_t index) const {
    if (!HasProject(index))
        throw std::out_of_range("project index out of range");
    return projects[static_cast<std::size_t>(index)];
}

ProjectEntry& Catalogue::ProjectAt(std::int32_t index) {
    if (!HasProject(index))
        throw std::out_of_range("project index out of range");
    return projects[static_cast<std::size_t>(index)];
}

const ProjectClassEntry* Catalogue::FindClass(std::int32_t id) const {
    for (const ProjectClassEntry& entry : classes) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

std::string JoinCataloguePath(const std::string& directory, const std::string& name) {
    if (!directory.empty() && directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

void LoadCatalogue(SettingsStore& settings, Catalogue* out) {
    if (out == nullptr)
        return;
    Catalogue catalogue;

    RegistryKey machine;
    if (settings.openKey(HKEY_LOCAL_MACHINE, kProductKey, KeyAccess::Read, &machine) !=
        RegStatus::Ok) {
        *out = std::move(catalogue);
        return;
    }
    // A user who has never chosen a project has no key of their own yet (it is written with
    // the first language or project chosen): no current project, but the catalogue all the same.
    RegistryKey user;
    if (settings.openKey(HKEY_CURRENT_USER, kProductKey, KeyAccess::Read, &user) == RegStatus::Ok) {
        if (const auto current = user.readDWord(kCurrentProjectValue))
            catalogue.currentProject = static_cast<std::int32_t>(*current);
    }
    catalogue.projectPath = machine
                                .readString(kProjectPathValue, kProjectPathBytes,
                                            RegistryKey::StringTypes::PlainOrExpandable)
                                .value_or("");
    machine.close();
    user.close();

    std::optional<XmlDocument> document;
    if (!catalogue.projectPath.empty())
        document = CreateDomDocument(CLSID_DOMDocument30);
    if (document && document->load(JoinCataloguePath(catalogue.projectPath, kCatalogueFileName))) {
        const XmlNode root = document->node();
        // Counted first: a plant's list grown entry by entry would move every entry again and
        // again.
        std::size_t projectCount = 0;
        for (XmlNode list = root.firstChildElement("ProjectList"); list;
             list = list.nextSiblingElement("ProjectList")) {
            projectCount += countProjects(list);
            for (XmlNode node = list.firstChildElement("ProjectClass"); node;
                 node = node.nextSiblingElement("ProjectClass"))
                projectCount += countProjects(node);
        }
        catalogue.projects.reserve(projectCount);
        for (XmlNode list = root.firstChildElement("ProjectList"); list;
             list = list.nextSiblingElement("ProjectList")) {
            for (XmlNode node = list.firstChildElement("ProjectClass"); node;
                 node = node.nextSiblingElement("ProjectClass")) {
                ProjectClassEntry entry;
                entry.id = classNumber(node);
                entry.nameNode = node.firstChildElement("Name");
                entry.descriptionNode = node.firstChildElement("Description");
                catalogue.classes.push_back(entry);
                appendProjects(node, entry.id, catalogue.projectPath, &catalogue.projects);
            }
        }
        for (XmlNode list = root.firstChildElement("ProjectList"); list;
             list = list.nextSiblingElement("ProjectList"))
            appendProjects(list, -1, catalogue.projectPath, &catalogue.projects);
    }
    *out = std::move(catalogue);
}

namespace {

// The text as the XPath locale[@lcid="%d"] selects it.
std::optional<std::string> MultilingualTextByXPath(const XmlNode& element, std::uint32_t lcid) {
    if (element.isNull())
        return std::nullopt;
    std::string xpath;
    if (Failed(FormatString(&xpath, "locale[@lcid=\"%d\"]", static_cast<std::int32_t>(lcid))))
        return std::nullopt;
    std::string text;
    if (SelectNodeText(element, xpath, &text) != S_OK || text.empty())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<std::string> MultilingualText(const XmlNode& element, std::uint32_t lcid) {
    // The first "locale" child whose "@lcid" is the number as "%d" writes it: the XPath
    // locale[@lcid="%d"], without evaluating it (the tree asks for every project's name).
    const std::string wanted = std::to_string(static_cast<std::int32_t>(lcid));
    for (XmlNode locale = element.firstChildElement("locale"); locale;
         locale = locale.nextSiblingElement("locale")) {
        // The XPath compares such a value without the referenced text: it decides then.
        if (locale.attributeHasEntityReference("lcid"))
            return MultilingualTextByXPath(element, lcid);
        if (locale.attribute("lcid") != wanted)
            continue;
        std::string text = locale.text();
        if (text.empty())
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

} // namespace calden
