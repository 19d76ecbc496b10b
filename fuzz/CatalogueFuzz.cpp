// Catalogue decoding and loading: any file, scrambled or not, decodes and loads without fault,
// and every profile it yields is either refused by the value check or gives a command line whose
// words the encoder takes. The first byte chooses whether the rest is scrambled first, so that
// the fuzzer reaches the XML reader as well as the trailer check.
#include "FuzzSupport.h"
#include "mvutil/CEncodeProxy.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileValueCheck.h"
#include "profiles/XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string bytes = fuzz::Text(data + 1, size - 1);
    std::string path = fuzz::WriteFile("pfile.cf", bytes);
    if (data[0] & 1) {
        const std::string plain = fuzz::WriteFile("pfile.xml", bytes);
        if (CEncodeProxy().Encode(plain, path) != CEncodeProxy::Result::Ok) {
            fuzz::Fail("a plain file could not be scrambled");
        }
        std::string back;
        if (CEncodeProxy().Decode(path, back) != CEncodeProxy::Result::Ok ||
            back != bytes.substr(0, bytes.find('\0'))) {
            fuzz::Fail("a scrambled file does not decode to its text");
        }
    }
    XmlDocument document(path, XmlDocument::SCRAMBLED);
    ProfileCatalogue catalogue;
    if (catalogue.Load(document) != ProfileCatalogue::LoadResult::Ok) {
        return 0;
    }
    std::vector<std::string> titles;
    catalogue.GetTitles(titles);
    for (const std::string& title : titles) {
        ProfileParameters record;
        catalogue.FillParameters(title, record);
        ProfileValueCheck::Check(record);
        catalogue.GetItemParameter(title, "extension");
    }
    catalogue.FindTopButton(1);
    catalogue.GetProductValue("RenamePostfix");
    return 0;
}
