#include "projects/Catalogue.h"

#include <stdexcept>

#include "xml/XmlHelpers.h"

namespace calden {

namespace {

// An attribute's text, empty when it is missing.
std::string attributeText(const XmlNode& element, const char* xpath) {
    std::string text;
    if (Failed(ReadNodeString(&text, element, xpath)))
        text.clear();
    return text;
}

// The first child element of that name, or the null node.
XmlNode firstChild(const XmlNode& element, const char* name) {
    XmlNode child;
    if (element.selectSingleNode(name, &child) != S_OK)
        return XmlNode();
    return child;
}

void appendProjects(const XmlNode& context, const char* xpath, std::int32_t classId,
                    const std::string& projectPath, std::vector<ProjectEntry>* projects) {
    XmlNodeList nodes;
    if (Failed(context.selectNodes(xpath, &nodes)))
        return;
    for (std::size_t i = 0; i < nodes.length(); ++i) {
        const XmlNode node = nodes.item(i);
        ProjectEntry entry;
        entry.nameNode = firstChild(node, "Name");
        entry.descriptionNode = firstChild(node, "Description");
        entry.path = JoinCataloguePath(projectPath, attributeText(node, "@path"));
        entry.name = attributeText(node, "@name");
        entry.deviceTag = attributeText(node, "@deviceTag");
        entry.offlineDlg = attributeText(node, "@offlineDlg");
        entry.onlineDlg = attributeText(node, "@onlineDlg");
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
        XmlNodeList classNodes;
        if (Succeeded(document->selectNodes("ProjectList/ProjectClass", &classNodes))) {
            for (std::size_t i = 0; i < classNodes.length(); ++i) {
                const XmlNode node = classNodes.item(i);
                ProjectClassEntry entry;
                if (Failed(ReadNodeLong(&entry.id, node, "@id")))
                    entry.id = 0;
                entry.nameNode = firstChild(node, "Name");
                entry.descriptionNode = firstChild(node, "Description");
                catalogue.classes.push_back(entry);
                appendProjects(node, "Project", entry.id, catalogue.projectPath,
                               &catalogue.projects);
            }
        }
        appendProjects(document->node(), "ProjectList/Project", -1, catalogue.projectPath,
                       &catalogue.projects);
    }
    *out = std::move(catalogue);
}

std::optional<std::string> MultilingualText(const XmlNode& element, std::uint32_t lcid) {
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

} // namespace calden
