#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QObject>

#include "platform/Result.h"
#include "projects/Catalogue.h"
#include "projects/MultilingualNames.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace calden {

// The project tree of the main window: "No Project", the class folders with their projects and
// the projects without class, built from the catalogue. Each item carries its data value
// (kNoProjectItem, a class id, or kProjectItemBase + project index) in Qt::UserRole of
// column 0. Labels and tips follow the current language; a backslash in a label makes folders.
class ProjectTree : public QObject {
public:
    // What the window supplies; the tree keeps no texts or state of its own beyond this.
    struct Context {
        // The catalogue shown; must outlive the tree. FillProjectTree may reset its
        // `currentProject`.
        Catalogue* catalogue = nullptr;
        // The user message with that number in the current language; empty when there is none.
        std::function<std::string(std::int32_t messageId)> userMessage;
        // The locale identifier of the current language.
        std::function<std::uint32_t()> currentLcid;
        // Whether the window has a translation service object.
        std::function<bool()> hasTranslator;
    };

    static constexpr int kItemHeight = 30;
    static constexpr int kToolTipShowDelayMs = 1000;
    static constexpr int kToolTipStayMs = 4000;
    // Labels are compared on their first this many characters.
    static constexpr int kComparedLabelLength = 10000;

    // Sets up the tree widget (buttons at the root, always-visible selection, no header) and
    // starts answering its tooltip requests and expansion notices.
    ProjectTree(QTreeWidget& tree, Context context);
    ~ProjectTree() override;
    ProjectTree(const ProjectTree&) = delete;
    ProjectTree& operator=(const ProjectTree&) = delete;

    // The labels FillProjectTree gives: the names it inserts by, or those that
    // RelabelProjectTree then gives (the window relabels right after filling, and labels set
    // before the items enter the tree cost a plant's start-up no notice each).
    enum class FillLabels { Inserted, CurrentLanguage };

    // Fills the empty tree from the catalogue: "No Project" first, then every project in
    // catalogue order, in its class folder (classes 1 to 999) or at the top level. Resets the
    // catalogue's current project to none when it is out of range. Returns the item of the
    // current project, or null. Selects nothing.
    QTreeWidgetItem* FillProjectTree(FillLabels labels = FillLabels::Inserted);

    // Inserts `label` under `parent` (null: top level). Each backslash-separated part but the
    // last is a folder, found by label or appended with data kNoProjectItem; the last part is
    // found by label (its data is then overwritten) or appended with `data`. Items are
    // appended in order and expanded. Returns the item of the last part.
    QTreeWidgetItem* InsertTreeItemByPath(QTreeWidgetItem* parent, const std::string& label,
                                          std::int32_t data);
    // The first direct child of `parent` (null: top level) whose label equals `label`
    // (case-sensitive, on the first kComparedLabelLength characters), or null.
    QTreeWidgetItem* FindChildByLabel(QTreeWidgetItem* parent, const std::string& label) const;
    // The first direct child of `parent` (null: top level) with that data value, or null.
    QTreeWidgetItem* FindChildByData(QTreeWidgetItem* parent, std::int32_t data) const;

    // Gives the "No Project" item, the class folders and the projects directly inside a
    // top-level item the texts of the current language. E_FAIL, changing nothing, when the
    // window has no translation service object.
    HRESULT RelabelProjectTree();

    // The item's tip in the current language: message 106 for data kNoProjectItem, the
    // description of a class or of a project; empty for none.
    std::string InfoTip(QTreeWidgetItem* item) const;

    // An item was expanded: the child that is the current project, if any, becomes the current
    // item again, with suppressTreeSelection set while it is selected.
    void OnItemExpanded(QTreeWidgetItem* item);

    // The data value of an item; 0 for null.
    static std::int32_t ItemData(const QTreeWidgetItem* item);
    // The label of an item as UTF-8; empty for null.
    static std::string ItemLabel(const QTreeWidgetItem* item);

    // Set while the window itself selects an item: the selection handler then does nothing.
    bool suppressTreeSelection = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string message(std::int32_t id) const;
    std::uint32_t lcid() const;
    void expand(QTreeWidgetItem* item);
    void applyItemHeightAndToolTipTiming();
    // The name in `language` of the catalogue entry in `slot` of `cache`, whose "Name" element
    // is `element`; read again when the entry there has another.
    // The reference holds until the next call.
    static const std::optional<std::string>& cachedName(std::vector<MultilingualNames>& cache,
                                                        std::size_t slot, const XmlNode& element,
                                                        std::uint32_t language);
    bool hasTranslator() const;
    // RelabelProjectTree's work on these top-level items (in the tree or about to be added).
    void relabel(const std::vector<QTreeWidgetItem*>& topLevel);

    QTreeWidget& tree_;
    Context context_;
    // The names of the classes (by position) and projects (by index), each language read when
    // the tree is first labelled in it: a change back to it then walks no document.
    std::vector<MultilingualNames> classNames_;
    std::vector<MultilingualNames> projectNames_;
    // Set while the tree itself expands items: Qt reports those like the user's.
    bool expandingItems_ = false;
    bool timingApplied_ = false;
};

} // namespace calden
