/*
 * Reads a window layout from an XML file and the capture switch from an INI file, both in the
 * constructor, and answers lookups from the map of dialogs they fill. GetInstance creates one
 * shared instance through a ProcessSingleton, with paths under the program folder's config
 * directory, and Release resets that holder. Each DialogLayout owns its items, which GetItem finds
 * by the control id written in decimal. The capture fields keep their zero defaults unless the
 * capture file exists. A missing or unusable layout file leaves the map empty, so the size getters
 * give 0 and the lookups give nullptr.
 */
#include "ui/SkinLayout.h"

#include "mvutil/CAppUtil.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CProConfigUtil.h"
#include "mvutil/CStringUtil.h"
#include "mvutil/ProcessSingleton.h"
#include "profiles/XmlDocument.h"

namespace {

// A function-local static, so GetInstance and Release work on the same holder.
ProcessSingleton<SkinLayout>& Instance() {
    static ProcessSingleton<SkinLayout> instance;
    return instance;
}

// Case is ignored, and any text other than right or center gives left alignment.
ItemAlign ReadAlign(const std::string& text) {
    if (CStringUtil::EqualsIgnoreCase(text, "right")) {
        return ItemAlign::Right;
    }
    if (CStringUtil::EqualsIgnoreCase(text, "center")) {
        return ItemAlign::Center;
    }
    return ItemAlign::Left;
}

// Numbers separated by blanks; what is not a number is left out.
std::vector<int> ReadNumbers(const std::string& text) {
    std::vector<int> numbers;
    std::vector<std::string> words;
    CStringUtil::Split(text, " ", words, 0, "");
    for (const std::string& word : words) {
        // Only words made up entirely of digits are kept, so signs and decimals drop out: "10 -5
        // 3.5 7" gives {10, 7}.
        if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos) {
            numbers.push_back(CStringUtil::ToInt(word, 0));
        }
    }
    return numbers;
}

std::unique_ptr<ItemLayout> ReadItem(const XmlDocument& document, XmlNode node) {
    auto item = std::make_unique<ItemLayout>();
    item->name = document.GetAttribute(node, "name");
    item->x = CStringUtil::ToInt(document.GetAttribute(node, "x"), 0);
    item->y = CStringUtil::ToInt(document.GetAttribute(node, "y"), 0);
    item->width = CStringUtil::ToInt(document.GetAttribute(node, "width"), 0);
    item->height = CStringUtil::ToInt(document.GetAttribute(node, "height"), 0);
    // auto-wrapped and visible are read with 1 passed to ToBOOL, and collapse with 0.
    item->autoWrapped = CStringUtil::ToBOOL(document.GetAttribute(node, "auto-wrapped"), 1);
    item->visible = CStringUtil::ToBOOL(document.GetAttribute(node, "visible"), 1);
    item->align = ReadAlign(document.GetAttribute(node, "align"));
    item->collapse = CStringUtil::ToBOOL(document.GetAttribute(node, "collapse"), 0);
    item->leastHeight = CStringUtil::ToInt(document.GetAttribute(node, "least-height"), 0);
    return item;
}

std::unique_ptr<DialogLayout> ReadDialog(const XmlDocument& document, XmlNode node) {
    auto dialog = std::make_unique<DialogLayout>();
    dialog->name = document.GetAttribute(node, "name");
    dialog->width = CStringUtil::ToInt(document.GetAttribute(node, "width"), 0);
    dialog->height = CStringUtil::ToInt(document.GetAttribute(node, "height"), 0);
    dialog->stretchX = ReadNumbers(document.GetAttribute(node, "stretch-x"));
    dialog->stretchY = ReadNumbers(document.GetAttribute(node, "stretch-y"));
    // Only children named item, in any letter case, become items; other children are skipped.
    for (XmlNode child = document.FirstChild(node); child; child = document.NextSibling(child)) {
        if (CStringUtil::EqualsIgnoreCase(document.NodeName(child), "item")) {
            auto item = ReadItem(document, child);
            // The key is copied out before the emplace takes the item pointer.
            const std::string name = item->name;
            // The first item of a name stays.
            dialog->items.emplace(name, std::move(item));
        }
    }
    return dialog;
}

}  // namespace

SkinLayout* SkinLayout::GetInstance() {
    return Instance().Get([] {
        const std::string config = CAppUtil::GetAppPath() + "/config/";
        return std::make_unique<SkinLayout>(config + "ui.xml", config + "before-handle.ini");
    });
}

void SkinLayout::Release() {
    Instance().Reset();
}

SkinLayout::SkinLayout(const std::string& layoutPath, const std::string& capturePath)
    : m_layoutPath(layoutPath), m_capturePath(capturePath) {
    // The layout is read first and the capture settings second; neither read depends on the other.
    LoadLayout();
    LoadCaptureSettings();
}

int SkinLayout::GetDialogWidth(const std::string& dialogName) const {
    const DialogLayout* dialog = GetDialog(dialogName);
    return dialog == nullptr ? 0 : dialog->width;
}

int SkinLayout::GetDialogHeight(const std::string& dialogName) const {
    const DialogLayout* dialog = GetDialog(dialogName);
    return dialog == nullptr ? 0 : dialog->height;
}

const DialogLayout* SkinLayout::GetDialog(const std::string& dialogName) const {
    const auto found = m_dialogs.find(dialogName);
    return found == m_dialogs.end() ? nullptr : found->second.get();
}

const ItemLayout* SkinLayout::GetItem(const std::string& dialogName, int controlId) const {
    const DialogLayout* dialog = GetDialog(dialogName);
    // The control id is turned into its decimal text before FindItem is asked, so control 1001 is
    // looked up as "1001".
    return dialog == nullptr ? nullptr : dialog->FindItem(std::to_string(controlId));
}

void SkinLayout::LoadLayout() {
    XmlDocument document;
    // A file that cannot be opened or parsed returns here and leaves m_dialogs empty.
    if (!document.OpenFile(m_layoutPath) || !document.IsLoaded()) {
        return;
    }
    // The root is the first child of a null node, and its name must be exactly config: letter case
    // counts here, unlike the element names below it.
    const XmlNode root = document.FirstChild(XmlNode());
    if (document.NodeName(root) != "config") {
        return;
    }
    for (XmlNode node = document.FirstChild(root); node; node = document.NextSibling(node)) {
        if (CStringUtil::EqualsIgnoreCase(document.NodeName(node), "dialog")) {
            auto dialog = ReadDialog(document, node);
            // The name is copied before the emplace moves the dialog.
            const std::string name = dialog->name;
            // The first dialog of a name stays.
            m_dialogs.emplace(name, std::move(dialog));
        }
    }
}

void SkinLayout::LoadCaptureSettings() {
    // The file's presence alone turns capture mode on, whatever it holds and even when it
    // cannot be read (the screen file is then empty).
    if (CFileUtil::GetIsFileExist(CFileUtil::GetFullPath(m_capturePath)) == 0) {
        return;
    }
    CProConfigUtil settings;
    settings.SetConfigFile(m_capturePath);
    m_screenFile = settings.GetPropertyValue("before-handle", "screen-file");
    const int tickMs = CStringUtil::ToInt(settings.GetPropertyValue("before-handle", "tick-ms"), 0);
    // Only ticks from 1 to 999 ms are kept: tick-ms 250 stays 250, while 1000 or -5 are stored as
    // 0.
    m_captureTickMs = tickMs > 0 && tickMs < 1000 ? tickMs : 0;
    // Set even when neither key is present in the file.
    m_captureMode = 1;
}
