#include "PlainTree.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace calden::bench {

namespace {

bool isElement(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

QString attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

} // namespace

void FreePlainDocument::operator()(xmlDoc* document) const {
    xmlFreeDoc(document);
}

PlainDocument FillPlainTree(QTreeWidget& tree, const std::string& catalogueFile) {
    // Read by hand: libxml2 opens files through the entity loader, which a process using
    // calden's XML documents has closed.
    std::ifstream file(catalogueFile, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    PlainDocument document(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr,
                                         nullptr, XML_PARSE_NONET));
    xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (root == nullptr)
        return document;
    // Each class with its projects is built apart and the classes are added in one step: the
    // quickest way to fill a tree widget.
    QList<QTreeWidgetItem*> folders;
    for (xmlNode* group = root->children; group != nullptr; group = group->next) {
        if (!isElement(group, "ProjectClass"))
            continue;
        auto folder = std::make_unique<QTreeWidgetItem>(QStringList{attribute(group, "id")});
        for (xmlNode* project = group->children; project != nullptr; project = project->next) {
            if (isElement(project, "Project"))
                folder->addChild(new QTreeWidgetItem({attribute(project, "name")}));
        }
        folders.append(folder.release());
    }
    tree.addTopLevelItems(folders); // owned by the tree
    return document;
}

} // namespace calden::bench
