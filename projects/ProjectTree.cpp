#include "projects/ProjectTree.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QHash>
#include <QHelpEvent>
#include <QPalette>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "uitranslation/UserMessages.h"

namespace calden {

namespace {

// Every row of the tree is kItemHeight pixels high.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(),
                     ProjectTree::kItemHeight);
    }
};

// The tooltip wake-up delay is a style hint in Qt; the tree's viewport, where the mouse moves
// that start a tooltip arrive, gets a style that answers it with the tree's delay.
class ToolTipTimingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay)
            return ProjectTree::kToolTipShowDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Sets a flag for its lifetime and restores the previous value.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag), previous_(std::exchange(flag, true)) {}
    ~FlagScope() { flag_ = previous_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool previous_;
};

QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

// Inserts labels by path as ProjectTree::InsertTreeItemByPath describes. The children of each
// parent are found by label through a hash, filled from the children it already has the first
// time it is asked for, so that a fill of many items searches no list of siblings. Items made at
// the top level stay out of the tree until `finish` adds them in one step (with the items made
// under them), which spares the tree's model and view a notice per item.
class PathInserter {
public:
    explicit PathInserter(QTreeWidget& tree) : tree_(tree) {}

    QTreeWidgetItem* insert(QTreeWidgetItem* parent, std::string_view label, std::int32_t data) {
        for (;;) {
            const std::size_t separator = label.find('\\');
            if (separator == std::string_view::npos)
                break;
            parent = child(parent, label.substr(0, separator), kNoProjectItem, false);
            label.remove_prefix(separator + 1);
        }
        return child(parent, label, data, true);
    }

    // The top-level items made, not yet in the tree.
    std::vector<QTreeWidgetItem*> topLevel() const {
        std::vector<QTreeWidgetItem*> items;
        items.reserve(topLevel_.size());
        for (const auto& item : topLevel_)
            items.push_back(item.get());
        return items;
    }

    // Adds the top-level items made to the tree. Returns every item made, in order.
    std::vector<QTreeWidgetItem*> finish() {
        QList<QTreeWidgetItem*> topLevel;
        topLevel.reserve(static_cast<qsizetype>(topLevel_.size()));
        for (auto& item : topLevel_)
            topLevel.append(item.release());
        topLevel_.clear();
        // The tree owns them from here.
        if (!topLevel.isEmpty())
            tree_.addTopLevelItems(topLevel);
        return std::move(made_);
    }

private:
    using Labels = QHash<QString, QTreeWidgetItem*>;

    static QString key(const QString& label) {
        return label.left(ProjectTree::kComparedLabelLength);
    }

    // The first child with the label; without one, a new child with `data`. An existing child
    // takes `data` when `overwrite` is set.
    QTreeWidgetItem* child(QTreeWidgetItem* parent, std::string_view label, std::int32_t data,
                           bool overwrite) {
        QString text = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
        Labels& labels = childrenOf(parent);
        const auto found = labels.constFind(key(text));
        if (found != labels.constEnd()) {
            if (overwrite)
                found.value()->setData(0, Qt::UserRole, data);
            return found.value();
        }
        auto item = std::make_unique<QTreeWidgetItem>();
        QTreeWidgetItem* made = item.get();
        labels.insert(key(text), made);
        made->setText(0, text);
        made->setData(0, Qt::UserRole, data);
        made_.push_back(made);
        if (parent != nullptr)
            parent->addChild(item.release()); // owned by the parent
        else
            topLevel_.push_back(std::move(item));
        return made;
    }

    Labels& childrenOf(QTreeWidgetItem* parent) {
        const auto [at, added] = labels_.try_emplace(parent);
        if (added) {
            // The first child with a label counts.
            const int count = parent != nullptr ? parent->childCount() : tree_.topLevelItemCount();
            for (int i = 0; i < count; ++i) {
                QTreeWidgetItem* existing =
                    parent != nullptr ? parent->child(i) : tree_.topLevelItem(i);
                QString label = key(existing->text(0));
                if (!at->second.contains(label))
                    at->second.insert(label, existing);
            }
        }
        return at->second;
    }

    QTreeWidget& tree_;
    std::unordered_map<QTreeWidgetItem*, Labels> labels_; // null: the top level
    std::vector<std::unique_ptr<QTreeWidgetItem>> topLevel_;
    std::vector<QTreeWidgetItem*> made_;
};

} // namespace

ProjectTree::ProjectTree(QTreeWidget& tree, Context context)
    : tree_(tree), context_(std::move(context)) {
    tree_.setColumnCount(1);
    tree_.setHeaderHidden(true);
    tree_.setRootIsDecorated(true);
    tree_.setItemsExpandable(true);
    tree_.setSortingEnabled(false);
    tree_.setSelectionMode(QAbstractItemView::SingleSelection);
    tree_.setUniformRowHeights(true);
    // The selection stays visible while the tree has no focus.
    QPalette palette = tree_.palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    tree_.setPalette(palette);

    tree_.viewport()->installEventFilter(this);
    QObject::connect(&tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!expandingItems_)
            OnItemExpanded(item);
    });
}

ProjectTree::~ProjectTree() = default;

std::string ProjectTree::message(std::int32_t id) const {
    return context_.userMessage ? context_.userMessage(id) : std::string();
}

std::uint32_t ProjectTree::lcid() const {
    return context_.currentLcid ? context_.currentLcid() : kLcidEnglish;
}

std::int32_t ProjectTree::ItemData(const QTreeWidgetItem* item) {
    return item != nullptr ? item->data(0, Qt::UserRole).toInt() : 0;
}

std::string ProjectTree::ItemLabel(const QTreeWidgetItem* item) {
    return item != nullptr ? item->text(0).toStdString() : std::string();
}

QTreeWidgetItem* ProjectTree::FillProjectTree(FillLabels labels) {
    Catalogue& catalogue = *context_.catalogue;
    PathInserter inserter(tree_);
    inserter.insert(nullptr, message(kMessageNoProject), kNoProjectItem);

    // Any index outside the list (above it, or negative other than "none") names no project.
    if (!catalogue.HasProject(catalogue.currentProject))
        catalogue.currentProject = kNoCurrentProject;

    const std::string classPattern = message(kMessageClassLabel);
    std::unordered_map<std::int32_t, std::string> folderLabels;
    std::vector<QTreeWidgetItem*> folders;
    QTreeWidgetItem* current = nullptr;
    for (std::int32_t index = 0; index < catalogue.ProjectCount(); ++index) {
        const ProjectEntry& entry = catalogue.ProjectAt(index);
        const std::int32_t data = kProjectItemBase + index;
        QTreeWidgetItem* item = nullptr;
        // Class numbers lie between 1 and 999: a folder's data value must not reach the range
        // of the projects, so projects of other classes stand at the top level.
        if (entry.classId < 1 || entry.classId >= kProjectItemBase) {
            item = inserter.insert(nullptr, entry.name, data);
        } else {
            auto label = folderLabels.find(entry.classId);
            if (label == folderLabels.end())
                label = folderLabels
                            .emplace(entry.classId, FormatClassLabel(classPattern, entry.classId))
                            .first;
            QTreeWidgetItem* folder = inserter.insert(nullptr, label->second, entry.classId);
            // Into the folder found: the path through its label from the top leads to it, since
            // the first child with a label counts.
            item = inserter.insert(folder, entry.name, data);
            if (folders.empty() || folders.back() != folder)
                folders.push_back(folder);
        }
        if (index == catalogue.currentProject)
            current = item;
    }
    // Relabelled while the items are out of the tree; relabelling the tree then finds them as
    // they should be.
    if (labels == FillLabels::CurrentLanguage && tree_.topLevelItemCount() == 0 && hasTranslator())
        relabel(inserter.topLevel());
    // Every item is in the expanded state, as if each had been expanded when it was appended,
    // and so is every class folder. These are no expansion notices: the tree reports none of
    // them (a plant's thousands of reports would only be ignored one by one).
    {
        const QSignalBlocker quiet(&tree_);
        for (QTreeWidgetItem* item : inserter.finish())
            expand(item);
        for (QTreeWidgetItem* folder : folders)
            expand(folder);
    }
    applyItemHeightAndToolTipTiming();
    return current;
}

void ProjectTree::expand(QTreeWidgetItem* item) {
    if (item == nullptr)
        return;
    // Qt reports this expansion like the user's; it is no expansion notice.
    const FlagScope scope(expandingItems_);
    item->setExpanded(true);
}

QTreeWidgetItem* ProjectTree::InsertTreeItemByPath(QTreeWidgetItem* parent,
                                                   const std::string& label, std::int32_t data) {
    PathInserter inserter(tree_);
    QTreeWidgetItem* item = inserter.insert(parent, label, data);
    for (QTreeWidgetItem* made : inserter.finish())
        expand(made);
    return item;
}

QTreeWidgetItem* ProjectTree::FindChildByLabel(QTreeWidgetItem* parent,
                                               const std::string& label) const {
    const QString wanted = toQString(label).left(kComparedLabelLength);
    const int count = parent != nullptr ? parent->childCount() : tree_.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = parent != nullptr ? parent->child(i) : tree_.topLevelItem(i);
        if (QStringView(child->text(0)).left(kComparedLabelLength) == wanted)
            return child;
    }
    return nullptr;
}

QTreeWidgetItem* ProjectTree::FindChildByData(QTreeWidgetItem* parent, std::int32_t data) const {
    const int count = parent != nullptr ? parent->childCount() : tree_.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = parent != nullptr ? parent->child(i) : tree_.topLevelItem(i);
        if (ItemData(child) == data)
            return child;
    }
    return nullptr;
}

bool ProjectTree::hasTranslator() const {
    return context_.hasTranslator && context_.hasTranslator();
}

HRESULT ProjectTree::RelabelProjectTree() {
    if (!hasTranslator())
        return E_FAIL;
    std::vector<QTreeWidgetItem*> topLevel;
    topLevel.reserve(static_cast<std::size_t>(tree_.topLevelItemCount()));
    for (int i = 0; i < tree_.topLevelItemCount(); ++i)
        topLevel.push_back(tree_.topLevelItem(i));
    relabel(topLevel);
    return S_OK;
}

void ProjectTree::relabel(const std::vector<QTreeWidgetItem*>& topLevel) {
    const Catalogue& catalogue = *context_.catalogue;
    const std::uint32_t language = lcid();

    const auto noProject = std::find_if(topLevel.begin(), topLevel.end(), [](auto* item) {
        return ItemData(item) == kNoProjectItem;
    });
    if (noProject != topLevel.end())
        (*noProject)->setText(0, toQString(message(kMessageNoProject)));
    std::optional<std::string> classPattern; // asked for when a class has no name
    classNames_.resize(std::max(classNames_.size(), catalogue.classes.size()));
    projectNames_.resize(std::max(projectNames_.size(), catalogue.projects.size()));

    for (QTreeWidgetItem* top : topLevel) {
        const std::int32_t data = ItemData(top);
        if (data >= 1 && data < kProjectItemBase) {
            const ProjectClassEntry* entry = catalogue.FindClass(data);
            std::optional<std::string> label;
            if (entry != nullptr)
                label = cachedName(classNames_,
                                   static_cast<std::size_t>(entry - catalogue.classes.data()),
                                   entry->nameNode, language);
            if (!label) {
                if (!classPattern)
                    classPattern = message(kMessageClassLabel);
                label = FormatClassLabel(*classPattern, data);
            }
            top->setText(0, toQString(*label));
        }
        for (int c = 0; c < top->childCount(); ++c) {
            QTreeWidgetItem* child = top->child(c);
            const std::int64_t index = std::int64_t{ItemData(child)} - kProjectItemBase;
            if (!catalogue.HasProject(index))
                continue;
            const ProjectEntry& project = catalogue.ProjectAt(static_cast<std::int32_t>(index));
            const std::optional<std::string>& name = cachedName(
                projectNames_, static_cast<std::size_t>(index), project.nameNode, language);
            child->setText(0, toQString(name ? *name : project.name));
        }
    }
}

const std::optional<std::string>& ProjectTree::cachedName(std::vector<MultilingualNames>& cache,
                                                          std::size_t slot, const XmlNode& element,
                                                          std::uint32_t language) {
    if (cache.size() <= slot)
        cache.resize(slot + 1);
    if (!cache[slot].readFrom(element))
        cache[slot] = MultilingualNames(element);
    return cache[slot].in(language);
}

std::string ProjectTree::InfoTip(QTreeWidgetItem* item) const {
    if (item == nullptr)
        return {};
    const Catalogue& catalogue = *context_.catalogue;
    const std::int32_t data = ItemData(item);
    if (data == kNoProjectItem)
        return message(kMessageOpenEmptyProject);
    std::optional<std::string> tip;
    if (data >= 1 && data < kProjectItemBase) {
        if (const ProjectClassEntry* entry = catalogue.FindClass(data))
            tip = MultilingualText(entry->descriptionNode, lcid());
    } else if (const std::int64_t index = std::int64_t{data} - kProjectItemBase;
               catalogue.HasProject(index)) {
        tip = MultilingualText(
            catalogue.ProjectAt(static_cast<std::int32_t>(index)).descriptionNode, lcid());
    }
    return tip.value_or(std::string());
}

void ProjectTree::OnItemExpanded(QTreeWidgetItem* item) {
    if (item == nullptr)
        return;
    const std::int64_t data = std::int64_t{context_.catalogue->currentProject} + kProjectItemBase;
    if (data < std::numeric_limits<std::int32_t>::min() ||
        data > std::numeric_limits<std::int32_t>::max())
        return;
    QTreeWidgetItem* current = FindChildByData(item, static_cast<std::int32_t>(data));
    if (current == nullptr)
        return;
    const FlagScope scope(suppressTreeSelection);
    tree_.setCurrentItem(current);
}

void ProjectTree::applyItemHeightAndToolTipTiming() {
    if (timingApplied_)
        return;
    timingApplied_ = true;
    // Both are owned by the tree widget.
    tree_.setItemDelegate(new FixedHeightDelegate(&tree_));
    auto* style = new ToolTipTimingStyle(QStyleFactory::create(tree_.style()->name()));
    style->setParent(&tree_);
    tree_.viewport()->setStyle(style);
}

bool ProjectTree::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tree_.viewport() || event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    QTreeWidgetItem* item = tree_.itemAt(help->pos());
    const std::string tip = InfoTip(item);
    if (tip.empty()) {
        // No tip: nothing is shown.
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), toQString(tip), tree_.viewport(),
                           tree_.visualItemRect(item), kToolTipStayMs);
    }
    return true;
}

} // namespace calden
