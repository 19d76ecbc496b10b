#pragma once

#include <map>
#include <memory>
#include <string>

#include "ui/DialogLayout.h"

// The window layout of config/ui.xml and the capture switch of config/before-handle.ini, both
// in the program folder. Read once, when first asked for, and kept until Release.
//
// ui.xml: a root element "config" holding "dialog" elements (name, width, height) that hold
// "item" elements (name, x, y, width, height, auto-wrapped, visible, align). Element names
// below the root ignore letter case; dialog and item names are matched exactly, and the first
// of two equal names wins. A missing or broken file gives an empty layout.
//
// before-handle.ini: its presence alone turns capture mode on; section "before-handle", key
// "screen-file" names the image the window saves of itself, and "tick-ms" may shorten the
// capture's tick (1 to 999 ms; the window's own second otherwise), so a test of the whole
// program need not wait the window's ten seconds.
class SkinLayout {
public:
    static SkinLayout* GetInstance();
    static void Release();

    // A layout read from the two files given; GetInstance reads those of the program folder.
    SkinLayout(const std::string& layoutPath, const std::string& capturePath);
    SkinLayout(const SkinLayout&) = delete;
    SkinLayout& operator=(const SkinLayout&) = delete;

    // 0 when there is no such dialog.
    int GetDialogWidth(const std::string& dialogName) const;
    int GetDialogHeight(const std::string& dialogName) const;
    // The dialog, or nullptr.
    const DialogLayout* GetDialog(const std::string& dialogName) const;
    // The item of the dialog named by the control id in decimal, or nullptr.
    const ItemLayout* GetItem(const std::string& dialogName, int controlId) const;
    std::string GetScreenFile() const { return m_screenFile; }
    int IsCaptureMode() const { return m_captureMode; }
    // The capture's tick in ms; 0 keeps the window's own.
    int GetCaptureTickMs() const { return m_captureTickMs; }

private:
    void LoadLayout();
    void LoadCaptureSettings();

    std::map<std::string, std::unique_ptr<DialogLayout>> m_dialogs;
    std::string m_layoutPath;
    std::string m_capturePath;
    int m_captureMode = 0;
    std::string m_screenFile;
    int m_captureTickMs = 0;
};
