// The window layout reader: any ui.xml (and any before-handle.ini) loads without fault, and
// every item it yields can be asked for.
#include "FuzzSupport.h"
#include "ui/SkinLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = fuzz::Words(fuzz::Text(data, size));
    const std::string layout = fuzz::WriteFile("ui.xml", parts[0]);
    const std::string capture = parts.size() > 1 ? fuzz::WriteFile("before-handle.ini", parts[1])
                                                 : fuzz::Folder() + "/missing.ini";
    SkinLayout skin(layout, capture);
    for (const char* dialog : {"main", "about", ""}) {
        skin.GetDialogWidth(dialog);
        skin.GetDialogHeight(dialog);
        for (int id = 1000; id < 1040; ++id) {
            skin.GetItem(dialog, id);
        }
    }
    skin.GetScreenFile();
    return 0;
}
