// The catalogue reader: any bytes as "projects.xml" in the directory the machine settings name.
// A catalogue that does not load is empty; one that loads lists the classes in document order
// and the projects class by class, then those without class, each with its path joined to the
// catalogue directory. A project's texts saved to a project description read back unchanged.

#include <stdexcept>

#include "FuzzSupport.h"
#include "projects/Catalogue.h"
#include "projects/ProjectFiles.h"
#include "xml/XmlHelpers.h"

using namespace calden;

namespace {

// The path is relative to the context node, so "Project" asked of a class node counts that class's
// own children and no others.
std::size_t count(const XmlNode& context, const char* xpath) {
    XmlNodeList nodes;
    context.selectNodes(xpath, &nodes);
    return nodes.length();
}

// Walks the document again as the reference. The index runs on from class to class: with classes
// of 2 and 1 projects and one unclassified project, entries 0 and 1 must carry the first class's
// id, entry 2 the second's, and entry 3 must have -1.
void checkOrder(const Catalogue& catalogue, const XmlDocument& document) {
    XmlNodeList classNodes;
    document.selectNodes("ProjectList/ProjectClass", &classNodes);
    FUZZ_REQUIRE(catalogue.classes.size() == classNodes.length(), "classes missing or added");
    std::size_t index = 0;
    for (std::size_t c = 0; c < classNodes.length(); ++c) {
        const std::size_t projects = count(classNodes.item(c), "Project");
        for (std::size_t p = 0; p < projects; ++p, ++index) {
            // The size test comes first, so a catalogue with too few projects is reported instead
            // of being read past its end.
            FUZZ_REQUIRE(index < catalogue.projects.size() &&
                             catalogue.projects[index].classId == catalogue.classes[c].id,
                         "project " + std::to_string(index) + " is not in its class's place");
        }
    }
    const std::size_t unclassified = count(document.node(), "ProjectList/Project");
    FUZZ_REQUIRE(catalogue.projects.size() == index + unclassified, "projects missing or added");
    for (; index < catalogue.projects.size(); ++index)
        FUZZ_REQUIRE(catalogue.projects[index].classId == -1, "a project without class has one");
}

void checkProject(const fuzz::Scratch& scratch, const Catalogue& catalogue, std::int32_t index) {
    const ProjectEntry& project = catalogue.ProjectAt(index);
    // Joining an empty name yields the prefix as JoinCataloguePath itself forms it, so this check
    // need not know how the separator is added.
    const std::string prefix = JoinCataloguePath(catalogue.projectPath, "");
    FUZZ_REQUIRE(project.path.compare(0, prefix.size(), prefix) == 0,
                 "a project path outside the catalogue directory: " +
                     fuzz::Printable(project.path));
    // The texts are dropped: these calls only have to survive whatever nodes the input produced,
    // for US English, German and an id of 0.
    for (const std::uint32_t lcid : {1033u, 1031u, 0u}) {
        MultilingualText(project.nameNode, lcid);
        MultilingualText(project.descriptionNode, lcid);
    }
    const std::string file = scratch.file("saved.qmx");
    // A write that fails ends the check without a report, since the round trip only concerns files
    // that were written.
    if (WriteProjectDescription(project, file) != S_OK)
        return;
    ProjectEntry read;
    XmlParseError error;
    FUZZ_REQUIRE(ReadProjectDescription(file, &read, &error) == S_OK,
                 "a saved project description does not read: " + error.reason);
    FUZZ_REQUIRE(read.name == project.name && read.deviceTag == project.deviceTag &&
                     read.offlineDlg == project.offlineDlg && read.onlineDlg == project.onlineDlg,
                 "a project's texts changed on their way through its description file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Scratch scratch;
    static const std::string directory = scratch.file("catalogue");
    // Written once per process, at the place where HivesIn looks for the machine hive, and before
    // any SettingsStore is made from it.
    static const std::string machineHive = scratch.write(
        "etc/calden/machine.reg", "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\" +
                                      std::string(kProductKey) + "]\n\"" + kProjectPathValue +
                                      "\"=\"" + directory + "\"\n");
    const std::string file = scratch.write("catalogue/projects.xml", fuzz::AsText(data, size));

    SettingsStore settings(fuzz::HivesIn(scratch));
    Catalogue catalogue;
    LoadCatalogue(settings, &catalogue);
    // Checked before the document is loaded, because the directory must be known even when the
    // catalogue in it is unreadable.
    FUZZ_REQUIRE(catalogue.projectPath == directory, "the catalogue directory was not read");

    XmlDocument document;
    if (!document.load(file)) {
        FUZZ_REQUIRE(catalogue.classes.empty() && catalogue.projects.empty(),
                     "a catalogue that does not load is not empty");
        return 0;
    }
    checkOrder(catalogue, document);
    // The limit of 16 bounds the file round trips for one input; later projects are still covered
    // by checkOrder.
    for (std::int32_t i = 0; i < catalogue.ProjectCount() && i < 16; ++i)
        checkProject(scratch, catalogue, i);
    bool refused = false;
    try {
        // The count itself is the first index past the end, 0 for an empty catalogue. Any
        // exception other than out_of_range is not caught and ends the run.
        catalogue.ProjectAt(catalogue.ProjectCount());
    } catch (const std::out_of_range&) {
        refused = true;
    }
    FUZZ_REQUIRE(refused, "a project index past the end was answered");
    for (const ProjectClassEntry& entry : catalogue.classes) {
        FUZZ_REQUIRE(catalogue.FindClass(entry.id) != nullptr, "a class is not found by its id");
        MultilingualText(entry.nameNode, 1033);
        MultilingualText(entry.descriptionNode, 1031);
    }
    return 0;
}
